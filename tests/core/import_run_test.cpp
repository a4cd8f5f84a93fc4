// The import run: SOLUC and the work tables in, the result document out.
#include "import/import_run.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "base/error.hpp"
#include "core/import_fixture.hpp"
#include "dbase/dbf_table.hpp"
#include "dbase/dbf_writer.hpp"
#include "export/export_run.hpp"
#include "test_support.hpp"
#include "xml/xml_document.hpp"

namespace thq::test {
namespace {

namespace fs = std::filesystem;
using data::WorkTable;
using data::XmlDocument;
using importer::ImportOutcome;
using importer::ImportResult;
using importer::runImport;

// The least a document needs for the run to complete: a root with a direct SALIDAS child.
// UnusableDocumentsEndTheRunWithoutResult shows that a missing SALIDAS, or one nested deeper, ends
// the run with an error.
constexpr const char* kMinimalDocument = "<SERVICIO><SALIDAS/></SERVICIO>";

// A document folder and a work folder side by side.
class ImportRunTest : public ::testing::Test {
protected:
    // The work folder and the document folder are siblings under one temporary folder, so the
    // tests can snapshot each folder on its own and the whole tree through dir_.
    fs::path work() const { return dir_ / "htemp"; }
    fs::path docs() const { return dir_ / "quelva"; }
    fs::path document() const { return docs() / "horario.xml"; }
    // The expected result name is the document's file name with "ResultadoHoralis" put in front,
    // in the same folder. ImportResultPath checks the rule that produces it.
    fs::path result() const { return docs() / "ResultadoHoralishorario.xml"; }

    // Both folders must exist before run() writes into them. ImportFailureTest::SetUp calls this
    // first and then fills the folders.
    void SetUp() override {
        fs::create_directories(work());
        fs::create_directories(docs());
    }

    // Every call rewrites all work tables and the document, so each call replaces whatever an
    // earlier call left. A table left empty in `tables` still gets written:
    // EmptyTeacherTableGivesOnlyTheStatusBlock completes with no PROFT rows, while a missing table
    // file fails the run.
    ImportResult run(const WorkTables& tables, const std::string& documentText) {
        writeWorkTables(work(), tables);
        writeFile(document(), documentText);
        return runImport(document(), work());
    }

    // Parses whatever file sits at result(). Only tests that expect the run to complete call it.
    XmlDocument loadResult() const { return XmlDocument::load(result()); }

    TempDir dir_;
};

// Collects the text of each node the XPath matches, in the order the document returns them, so
// expectations can compare whole lists.
std::vector<std::string> selectTexts(const XmlDocument& doc, const std::string& xpath) {
    std::vector<std::string> texts;
    for (const auto& node : doc.selectNodes(xpath)) texts.push_back(node.text());
    return texts;
}

std::vector<std::string> selectAttributes(const XmlDocument& doc, const std::string& xpath,
                                          const std::string& attribute) {
    std::vector<std::string> values;
    for (const auto& node : doc.selectNodes(xpath)) {
        values.push_back(node.attribute(attribute).value_or("<none>"));
    }
    return values;
}

// Teacher i gets abbreviation Pi, employee Ei and F_TOMAPOS Fi, so it renders as "Ei/Fi:" in
// renderTeacherBlocks. A count of 0 gives an empty table.
std::vector<Row> teachers(int count) {
    std::vector<Row> rows;
    for (int i = 1; i <= count; ++i) {
        const auto n = std::to_string(i);
        rows.push_back({{"ABREV", "P" + n}, {"X_EMPLEADO", "E" + n}, {"F_TOMAPOS", "F" + n}});
    }
    return rows;
}

// ---------------------------------------------------------------------------------------
// The result document's structure.

TEST_F(ImportRunTest, ReplacesTheFirstSalidasAndKeepsEverythingElse) {
    // The input holds a comment before the root, root attributes, an inner comment, a processing
    // instruction and an old SALIDAS with an attribute and nested content. The test checks what
    // survives and what goes.
    const std::string input =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!-- before the root -->\n"
        "<SERVICIO version=\"2.1\" modo=\"horario\">\n"
        "  <PARAMETROS><CENTRO codigo=\"99\">IES Uno</CENTRO></PARAMETROS>\n"
        "  <!-- inside the root -->\n"
        "  <SALIDAS origen=\"quelva\"><listasal seq=\"PROFESORES\"><listasal>"
        "<salida>old</salida></listasal></listasal></SALIDAS>\n"
        "  <?marca valor?>\n"
        "  <OTRO>texto</OTRO>\n"
        "  <COLA/>\n"
        "</SERVICIO>\n";
    const auto outcome = run({.proft = teachers(1)}, input);
    ASSERT_EQ(outcome.outcome, ImportOutcome::Completed);
    EXPECT_EQ(outcome.resultPath, result());
    const auto doc = loadResult();

    // The old SALIDAS is gone from its place after PARAMETROS, the comment and the processing
    // instruction keep theirs, and the new SALIDAS is appended after COLA as the root's last
    // child.
    EXPECT_EQ(rootChildren(doc), (std::vector<std::string>{"PARAMETROS", "#comment", "#pi", "OTRO",
                                                           "COLA", "SALIDAS"}));
    EXPECT_EQ(doc.documentElement().attribute("version"), "2.1");
    EXPECT_EQ(doc.documentElement().attribute("modo"), "horario");
    EXPECT_EQ(selectTexts(doc, "/SERVICIO/PARAMETROS/CENTRO[@codigo='99']"),
              std::vector<std::string>{"IES Uno"});
    EXPECT_EQ(selectTexts(doc, "/SERVICIO/OTRO"), std::vector<std::string>{"texto"});
    const std::string raw = readFile(result());
    EXPECT_NE(raw.find("<!-- before the root -->"), std::string::npos);
    EXPECT_NE(raw.find("<!-- inside the root -->"), std::string::npos);
    // "old" appears only inside the first SALIDAS, so its absence from the raw bytes shows that
    // the whole subtree was cut, not just hidden from the parsed view.
    EXPECT_EQ(raw.find("old"), std::string::npos) << "the first SALIDAS is gone";

    // The new SALIDAS comes last, without attributes.
    const auto salidas = doc.documentElement().childElements("SALIDAS");
    // Exactly one SALIDAS: the run replaces the old one rather than adding a second.
    ASSERT_EQ(salidas.size(), 1u);
    // properties is the raw node's first attribute, so nullptr means the element carries none,
    // although the old SALIDAS had origen.
    EXPECT_EQ(salidas[0].raw()->properties, nullptr) << "the new SALIDAS has no attributes";
    // The children of the new SALIDAS are the status block, which has no seq, then one EMP_ block
    // per PROFT record. Here there is one teacher, hence EMP_1.
    EXPECT_EQ(selectAttributes(doc, "/SERVICIO/SALIDAS/*", "seq"),
              (std::vector<std::string>{"<none>", "EMP_1"}));
    // The source document is compared byte for byte with what was written. The run only ever
    // writes the separate result file.
    EXPECT_EQ(readFile(document()), input) << "the chosen document is left unchanged";
}

TEST_F(ImportRunTest, NewSalidasComesLastWhereverTheOldOneStood) {
    // An empty WorkTables still yields every table, just with no records. The root here is R, with
    // SALIDAS first.
    ASSERT_EQ(run({}, "<R><SALIDAS/><A/><B/></R>").outcome, ImportOutcome::Completed);
    const auto doc = loadResult();
    EXPECT_EQ(rootChildren(doc), (std::vector<std::string>{"A", "B", "SALIDAS"}));
    EXPECT_EQ(doc.documentElement().name(), "R") << "any root element name will do";
}

// Index 3 is the fourth teacher. With both values emptied it renders as "/:" below.
TEST_F(ImportRunTest, StatusBlockAndTeacherBlocksInTableOrder) {
    auto proft = teachers(12);
    proft[3]["X_EMPLEADO"] = "";  // empty values give empty data items
    proft[3]["F_TOMAPOS"] = "";
    const auto outcome = run({.proft = proft}, kMinimalDocument);
    EXPECT_EQ(outcome.teachers, 12u);
    const auto doc = loadResult();

    const auto status = doc.selectNodes("/SERVICIO/SALIDAS/ERROR");
    ASSERT_EQ(status.size(), 1u);
    // The status block carries three data items. REGISTROS RECUPERADOS equals the PROFT record
    // count, 12 here.
    EXPECT_EQ(selectAttributes(doc, "/SERVICIO/SALIDAS/ERROR/*", "dato"),
              (std::vector<std::string>{"CN_ERROR", "TE_ERROR", "REGISTROS RECUPERADOS"}));
    EXPECT_EQ(selectTexts(doc, "/SERVICIO/SALIDAS/ERROR/salida"),
              (std::vector<std::string>{"0", "Servicio finalizado Correctamente", "12"}));
    // [1] selects the first child of SALIDAS. Having no seq marks it as the ERROR block, so the
    // status comes before any teacher block.
    EXPECT_EQ(selectAttributes(doc, "/SERVICIO/SALIDAS/*[1]", "seq"),
              std::vector<std::string>{"<none>"})
        << "the status block comes first";

    // The seq values run EMP_1..EMP_12 in PROFT record order with no gaps. Only i == 4, the
    // emptied record, renders as "/:".
    std::vector<std::string> expectedSeq;
    std::vector<std::string> expectedBlocks;
    for (int i = 1; i <= 12; ++i) {
        expectedSeq.push_back("EMP_" + std::to_string(i));
        const auto n = std::to_string(i);
        expectedBlocks.push_back(i == 4 ? "/:" : "E" + n + "/F" + n + ":");
    }
    EXPECT_EQ(selectAttributes(doc, "/SERVICIO/SALIDAS/listasal", "seq"), expectedSeq);
    EXPECT_EQ(renderTeacherBlocks(doc), expectedBlocks);
    // Data items carry exactly one attribute; an empty value gives no text node at all.
    for (const auto& item : doc.selectNodes("/SERVICIO/SALIDAS//salida")) {
        ASSERT_EQ(item.raw()->properties->next, nullptr);
    }
    // The fourth teacher's first data item was given an empty value, so the element has no child
    // at all, not even an empty text node.
    EXPECT_EQ(doc.selectNodes("/SERVICIO/SALIDAS/listasal[4]/salida[1]")[0].raw()->children,
              nullptr);
}

// SOLUC holds a lesson but PROFT is empty. Lessons are only placed under teacher blocks, so the
// count is 0 and only the status block is written.
TEST_F(ImportRunTest, EmptyTeacherTableGivesOnlyTheStatusBlock) {
    const auto outcome =
        run({.soluc = {lesson("P1", "MAT", "G1", "A1", "T", "1", "1")}}, kMinimalDocument);
    EXPECT_EQ(outcome.teachers, 0u);
    EXPECT_EQ(outcome.lessons, 0u);
    const auto doc = loadResult();
    EXPECT_EQ(selectAttributes(doc, "/SERVICIO/SALIDAS/*", "seq"),
              std::vector<std::string>{"<none>"});
    EXPECT_EQ(selectTexts(doc, "/SERVICIO/SALIDAS/ERROR/salida[@dato='REGISTROS RECUPERADOS']"),
              std::vector<std::string>{"0"});
}

TEST_F(ImportRunTest, AddsNoWhitespaceBetweenTheNewElements) {
    // An indented input: the parser keeps its whitespace, the new elements get none.
    const std::string input =
        "<SERVICIO>\n  <SALIDAS>\n    <listasal seq=\"X\"/>\n  </SALIDAS>\n</SERVICIO>\n";
    // WorkTables is filled with designated initializers, which C++ requires in member order. The
    // lesson's teacher P1 exists, but no lookup table has rows, so the lesson is written with its
    // unresolved fields empty.
    run({.soluc = {lesson("P1", "MAT", "G1", "A1", "T", "1", "1")}, .proft = teachers(2)}, input);
    const auto doc = loadResult();
    const auto salidas = doc.selectNodes("/SERVICIO/SALIDAS");
    ASSERT_EQ(salidas.size(), 1u);
    // The indentation inside the old SALIDAS left with it. Text may appear only inside data items,
    // so the new elements are written without pretty-printing.
    EXPECT_FALSE(hasTextOutsideDataItems(salidas[0]));
    // The first teacher block holds one nested entry, P1's lesson. A lesson is kept even when its
    // group, room, task and slot find nothing.
    EXPECT_EQ(doc.selectNodes("/SERVICIO/SALIDAS/listasal[1]/listasal").size(), 1u);
}

TEST(ImportResultPath, PrefixesTheFileNameInTheDocumentsFolder) {
    struct Case {
        fs::path document;
        fs::path expected;
    };
    // Cases cover a plain name, an already prefixed name (prefixed again), spaces, dots and an
    // upper-case extension, no extension, a relative path that stays relative, and non-ASCII names
    // given as u8 paths so their bytes do not depend on the narrow encoding.
    const Case cases[] = {
        {"/datos/horario.xml", "/datos/ResultadoHoralishorario.xml"},
        {"/datos/ResultadoHoralishorario.xml",
         "/datos/ResultadoHoralisResultadoHoralishorario.xml"},
        {"/a b/c.d/Horario Final.XML", "/a b/c.d/ResultadoHoralisHorario Final.XML"},
        {"/datos/sin_extension", "/datos/ResultadoHoralissin_extension"},
        {"horario.xml", "ResultadoHoralishorario.xml"},
        {fs::path(u8"/año/Horario Peña €.xml"),
         fs::path(u8"/año/ResultadoHoralisHorario Peña €.xml")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(importer::resultPathFor(c.document), c.expected) << c.document;
    }
}

// Choosing an earlier result as input writes a new file with the prefix twice. The earlier result
// is left byte-identical, and the new one still has a single SALIDAS because the input's SALIDAS
// is replaced.
TEST_F(ImportRunTest, AnEarlierResultChosenAsInputGetsThePrefixTwice) {
    run({.proft = teachers(1)}, kMinimalDocument);
    const std::string first = readFile(result());
    const auto again = runImport(result(), work());
    ASSERT_EQ(again.outcome, ImportOutcome::Completed);
    EXPECT_EQ(again.resultPath, docs() / "ResultadoHoralisResultadoHoralishorario.xml");
    EXPECT_EQ(readFile(result()), first);
    const auto doc = XmlDocument::load(again.resultPath);
    EXPECT_EQ(doc.selectNodes("/SERVICIO/SALIDAS").size(), 1u);
    EXPECT_EQ(renderTeacherBlocks(doc), std::vector<std::string>{"E1/F1:"});
}

// The second run sees three teachers and replaces the one-teacher result. An empty string from
// openEachExclusively means every table could be opened exclusively afterwards, so neither run
// left one held.
TEST_F(ImportRunTest, ASecondRunReplacesTheResultAndFindsTheTablesFree) {
    run({.proft = teachers(1)}, kMinimalDocument);
    writeTable(work(), WorkTable::Proft, teachers(3));
    ASSERT_EQ(runImport(document(), work()).outcome, ImportOutcome::Completed);
    EXPECT_EQ(renderTeacherBlocks(loadResult()),
              (std::vector<std::string>{"E1/F1:", "E2/F2:", "E3/F3:"}));
    EXPECT_EQ(openEachExclusively(work()), "");
}

// ---------------------------------------------------------------------------------------
// Lesson entries: a small school, and per case its SOLUC and a few extra records appended
// behind the school's own.

WorkTables school() {
    // ASIGNOMT maps DOC to 156 and MAT to an empty CODTAREA. ASIGT gives MAT in G1 the key M1, and
    // LEN in G1 a blank key. ASIGNOMT2 lists subjects per course, with TUT marked blank and REU
    // without a course. A DIASHORAST key is day and hour run together, so "112" is day 1, hour 12
    // (S12).
    WorkTables t;
    t.proft = {{{"ABREV", "ANA"}, {"X_EMPLEADO", "E1"}, {"F_TOMAPOS", "F1"}},
               {{"ABREV", "BEN"}, {"X_EMPLEADO", "E2"}, {"F_TOMAPOS", "F2"}}};
    t.grupost = {{{"ABREV", "G1"}, {"CLAVE", "U1"}, {"CLAVECURSO", "C1"}},
                 {{"ABREV", "G2"}, {"CLAVE", "U2"}, {"CLAVECURSO", "C2"}}};
    t.cursost = {{{"CLAVE", "C1"}}, {{"CLAVE", "C2"}}};
    t.aulat = {{{"ABREV", "A1"}, {"DEPCENTRO", "R1"}}, {{"ABREV", "A2"}, {"DEPCENTRO", "R2"}}};
    t.asignomt = {{{"COD", "MAT"}, {"CODTAREA", ""}, {"ESTAREA", "F"}},
                  {{"COD", "DOC"}, {"CODTAREA", "156"}, {"ESTAREA", "T"}}};
    t.asigt = {{{"CASIG", "MAT"}, {"CGRUP", "G1"}, {"CLAVE", "M1"}},
               {{"CASIG", "LEN"}, {"CGRUP", "G1"}, {"CLAVE", ""}}};
    t.asignomt2 = {
        {{"COD", "LEN"}, {"CLAVECURSO", "C1"}, {"ALECTIVA", "S"}, {"MATERIA", "L1"}},
        {{"COD", "LEN"}, {"CLAVECURSO", "C2"}, {"ALECTIVA", "S"}, {"MATERIA", "L2"}},
        {{"COD", "TUT"}, {"CLAVECURSO", "C1"}, {"ALECTIVA", ""}, {"MATERIA", "T1"}},
        {{"COD", "REU"}, {"CLAVECURSO", ""}, {"ALECTIVA", "N"}, {"MATERIA", "300"}},
    };
    t.diashorast = {{{"DIHO", "11"}, {"CODDIHO", "S1"}, {"DIA", "1"}, {"HORA", "1"}},
                    {{"DIHO", "12"}, {"CODDIHO", "S2"}, {"DIA", "1"}, {"HORA", "2"}},
                    {{"DIHO", "21"}, {"CODDIHO", "S1"}, {"DIA", "2"}, {"HORA", "1"}},
                    {{"DIHO", "112"}, {"CODDIHO", "S12"}, {"DIA", "1"}, {"HORA", "12"}}};
    return t;
}

void appendRows(std::vector<Row>& to, const std::vector<Row>& rows) {
    to.insert(to.end(), rows.begin(), rows.end());
}

// Each case's records go behind the school's own, so on a duplicate key the school's record comes
// first. CURSOST is taken from school() alone; no case adds courses.
WorkTables schoolWith(const WorkTables& extra) {
    WorkTables t = school();
    appendRows(t.soluc, extra.soluc);
    appendRows(t.grupost, extra.grupost);
    appendRows(t.proft, extra.proft);
    appendRows(t.aulat, extra.aulat);
    appendRows(t.asignomt, extra.asignomt);
    appendRows(t.asignomt2, extra.asignomt2);
    appendRows(t.diashorast, extra.diashorast);
    appendRows(t.asigt, extra.asigt);
    return t;
}

struct LessonCase {
    const char* name;
    // The expected value is one rendered block per PROFT record, in table order, each listing its
    // TRAMO_ entries.
    WorkTables tables;  // SOLUC, and extra records behind the school's
    std::vector<std::string> expected;
};
// gtest prints a failing parameter with this, showing the case's name instead of a dump of its
// tables.
void PrintTo(const LessonCase& c, std::ostream* out) { *out << c.name; }

// Entries render as seq(X_ACTIVIDAD|N_DIASEMANA|X_TRAMO|X_DEPCENTRO|X_MATERIAOMC|X_UNIDAD).
const std::vector<LessonCase>& lessonCases() {
    // Worked example, TranslatesEveryShortCode. ANA is E1/F1. DOC gives CODTAREA 156. Day 1 and
    // hour 1 form key "11", which gives S1, with N_DIASEMANA 1. A1 gives R1. MAT in G1 gives the
    // ASIGT key M1. G1 gives unit U1. So the entry is TRAMO_1(156|1|S1|R1|M1|U1), and BEN, with no
    // lessons, renders "E2/F2:".
    static const std::vector<LessonCase> cases = {
        {"TranslatesEveryShortCode",
         {.soluc = {lesson("ANA", "MAT", "G1", "A1", "DOC", "1", "1")}},
         {"E1/F1: TRAMO_1(156|1|S1|R1|M1|U1)", "E2/F2:"}},
        {"SkipsLessonsWithoutADayAndNumbersWithoutGaps",
         {.soluc = {lesson("ANA", "MAT", "G1", "A1", "DOC", "0", "1"),
                    lesson("ANA", "MAT", "G1", "A1", "DOC", "1", "1"),
                    lesson("ANA", "MAT", "G1", "A1", "DOC", "0", "2"),
                    lesson("ANA", "MAT", "G1", "A1", "DOC", "", "2"),
                    lesson("ANA", "MAT", "G1", "A1", "DOC", "0.5", "2"),
                    lesson("ANA", "MAT", "G1", "A2", "DOC", "2", "1"),
                    lesson("BEN", "MAT", "G1", "A1", "DOC", "0", "1")}},
         // A day of 0.5 is not "no day": a wrong day, placed in no slot (and reported).
         {"E1/F1: TRAMO_1(156|1|S1|R1|M1|U1) TRAMO_2(156|||R1|M1|U1) TRAMO_3(156|2|S1|R2|M1|U1)",
          "E2/F2:"}},
        {"NumberingRestartsPerTeacherInRecordOrder",
         {.soluc = {lesson("BEN", "MAT", "G1", "A1", "DOC", "2", "1"),
                    lesson("ANA", "MAT", "G1", "A1", "DOC", "1", "2"),
                    lesson("BEN", "MAT", "G2", "A2", "DOC", "1", "1")}},
         {"E1/F1: TRAMO_1(156|1|S2|R1|M1|U1)",
          "E2/F2: TRAMO_1(156|2|S1|R1|M1|U1) TRAMO_2(156|1|S1|R2||U2)"}},
        {"ActivityFallsBackToTheTareaText",
         {.soluc = {lesson("ANA", "MAT", "G1", "A1", "X9", "1", "1"),
                    lesson("ANA", "MAT", "G1", "A1", "MAT", "1", "1"),
                    lesson("ANA", "MAT", "G1", "A1", "doc", "1", "1")}},
         {"E1/F1: TRAMO_1(X9|1|S1|R1|M1|U1) TRAMO_2(|1|S1|R1|M1|U1) "
          "TRAMO_3(doc|1|S1|R1|M1|U1)",
          "E2/F2:"}},
        {"AssignmentKeyWinsOverSubjectsByCourse",
         {.soluc = {lesson("ANA", "MAT", "G1", "A1", "DOC", "1", "1")},
          .asignomt2 =
              {{{"COD", "MAT"}, {"CLAVECURSO", "C1"}, {"ALECTIVA", "S"}, {"MATERIA", "OTHER"}}}},
         {"E1/F1: TRAMO_1(156|1|S1|R1|M1|U1)", "E2/F2:"}},
        {"BlankAssignmentKeyFallsBackToTheGroupsCourse",
         {.soluc = {lesson("ANA", "LEN", "G1", "A1", "DOC", "1", "1"),
                    lesson("ANA", "LEN", "G2", "A1", "DOC", "1", "1"),
                    lesson("ANA", "MAT", "G2", "A1", "DOC", "1", "1")}},
         {"E1/F1: TRAMO_1(156|1|S1|R1|L1|U1) TRAMO_2(156|1|S1|R1|L2|U2) "
          "TRAMO_3(156|1|S1|R1||U2)",
          "E2/F2:"}},
        {"BlankMarkEmptySubjectFirstRecordDecides",
         {.soluc = {lesson("ANA", "TUT", "G1", "A1", "DOC", "1", "1"),
                    lesson("ANA", "HIS", "G1", "A1", "DOC", "1", "1"),
                    lesson("ANA", "GEO", "G1", "A1", "DOC", "1", "1"),
                    lesson("ANA", "TUT", "G2", "A1", "DOC", "1", "1")},
          .asignomt2 =
              {{{"COD", "HIS"}, {"CLAVECURSO", "C1"}, {"ALECTIVA", " "}, {"MATERIA", "H0"}},
               {{"COD", "HIS"}, {"CLAVECURSO", "C1"}, {"ALECTIVA", "S"}, {"MATERIA", "H1"}},
               {{"COD", "GEO"}, {"CLAVECURSO", "C1"}, {"ALECTIVA", "S"}, {"MATERIA", "O1"}},
               {{"COD", "GEO"}, {"CLAVECURSO", "C1"}, {"ALECTIVA", ""}, {"MATERIA", "O2"}}}},
         {"E1/F1: TRAMO_1(156|1|S1|R1||U1) TRAMO_2(156|1|S1|R1||U1) "
          "TRAMO_3(156|1|S1|R1|O1|U1) TRAMO_4(156|1|S1|R1||U2)",
          "E2/F2:"}},
        {"UnknownGroupMatchesOnlySubjectsWithoutACourse",
         {.soluc = {lesson("ANA", "REU", "G9", "A1", "DOC", "1", "1"),
                    lesson("ANA", "LEN", "G9", "A1", "DOC", "1", "1"),
                    lesson("ANA", "REU", "G1", "A1", "DOC", "1", "1"),
                    lesson("ANA", "LEN", "G3", "A1", "DOC", "1", "1")},
          .grupost = {{{"ABREV", "G3"}, {"CLAVE", ""}, {"CLAVECURSO", "C2"}}}},
         {"E1/F1: TRAMO_1(156|1|S1|R1|300|) TRAMO_2(156|1|S1|R1||) TRAMO_3(156|1|S1|R1||U1) "
          "TRAMO_4(156|1|S1|R1|L2|)",
          "E2/F2:"}},
        {"CompositeKeysDoNotRunTogether",
         {.soluc = {lesson("ANA", "MAT", "G2", "A1", "DOC", "1", "1"),
                    lesson("ANA", "LEN", "G9", "A1", "DOC", "1", "1")},
          .asignomt2 = {{{"COD", "LE"}, {"CLAVECURSO", "N"}, {"ALECTIVA", "S"}, {"MATERIA", "W2"}}},
          .asigt = {{{"CASIG", "MA"}, {"CGRUP", "TG2"}, {"CLAVE", "W1"}}}},
         {"E1/F1: TRAMO_1(156|1|S1|R1||U2) TRAMO_2(156|1|S1|R1||)", "E2/F2:"}},
        {"SlotKeyJoinsDayAndHourWithoutSeparator",
         {.soluc = {lesson("ANA", "MAT", "G1", "A1", "DOC", "1", "12"),
                    lesson("ANA", "MAT", "G1", "A1", "DOC", "11", "2")},
          .diashorast = {{{"DIHO", "112"}, {"CODDIHO", "SX"}, {"DIA", "11"}, {"HORA", "2"}}}},
         {"E1/F1: TRAMO_1(156|1|S12|R1|M1|U1) TRAMO_2(156|1|S12|R1|M1|U1)", "E2/F2:"}},
        // Rounded, a fraction would place the lesson in a slot the timetable never gave it.
        {"ADayOrHourWithAFractionPlacesTheLessonInNoSlot",
         {.soluc = {lesson("ANA", "MAT", "G1", "A1", "DOC", "2.5", "1"),
                    lesson("ANA", "MAT", "G1", "A1", "DOC", "1", "2.5"),
                    lesson("ANA", "MAT", "G1", "A1", "DOC", "1", "1.5"),
                    lesson("ANA", "MAT", "G1", "A1", "DOC", "0.4", "1")},
          .diashorast = {{{"DIHO", "2.51"}, {"CODDIHO", "SF"}, {"DIA", "F"}}}},
         {"E1/F1: TRAMO_1(156|||R1|M1|U1) TRAMO_2(156|||R1|M1|U1) TRAMO_3(156|||R1|M1|U1) "
          "TRAMO_4(156|||R1|M1|U1)",
          "E2/F2:"}},
        {"UnresolvedValuesAreEmptyNotThePreviousLessons",
         {.soluc = {lesson("ANA", "MAT", "G1", "A1", "DOC", "1", "1"),
                    lesson("ANA", "ZZZ", "G9", "A9", "Q", "6", "9"),
                    lesson("ANA", "", "", "", "", "1", "2")}},
         {"E1/F1: TRAMO_1(156|1|S1|R1|M1|U1) TRAMO_2(Q|||||) TRAMO_3(|1|S2|||)", "E2/F2:"}},
        {"KeysAreCaseSensitive",
         {.soluc = {lesson("ANA", "mat", "g1", "a1", "doc", "1", "1"),
                    lesson("ana", "MAT", "G1", "A1", "DOC", "1", "1")}},
         {"E1/F1: TRAMO_1(doc|1|S1|||)", "E2/F2:"}},
        {"AbbreviationWithASingleQuote",
         {.soluc = {lesson("O'NE", "MAT", "G1", "A1", "DOC", "1", "1"),
                    lesson("ONE", "MAT", "G1", "A1", "DOC", "1", "2"),
                    lesson("O''N", "MAT", "G1", "A1", "DOC", "2", "1")},
          .proft = {{{"ABREV", "O'NE"}, {"X_EMPLEADO", "E3"}, {"F_TOMAPOS", "F3"}}}},
         {"E1/F1:", "E2/F2:", "E3/F3: TRAMO_1(156|1|S1|R1|M1|U1)"}},
        {"FirstRecordWinsForDuplicateKeys",
         {.soluc = {lesson("ANA", "MAT", "G1", "A1", "DOC", "1", "1")},
          .grupost = {{{"ABREV", "G1"}, {"CLAVE", "DUP"}, {"CLAVECURSO", "C2"}}},
          .aulat = {{{"ABREV", "A1"}, {"DEPCENTRO", "DUP"}}},
          .asignomt = {{{"COD", "DOC"}, {"CODTAREA", "DUP"}}},
          .diashorast = {{{"DIHO", "11"}, {"CODDIHO", "DUP"}, {"DIA", "9"}}},
          .asigt = {{{"CASIG", "MAT"}, {"CGRUP", "G1"}, {"CLAVE", "DUP"}}}},
         {"E1/F1: TRAMO_1(156|1|S1|R1|M1|U1)", "E2/F2:"}},
        {"SharedAbbreviationGivesBothTeachersLessons",
         {.soluc = {lesson("ANA", "MAT", "G1", "A1", "DOC", "1", "1")},
          .proft = {{{"ABREV", "ANA"}, {"X_EMPLEADO", "E3"}, {"F_TOMAPOS", "F3"}}}},
         {"E1/F1: TRAMO_1(156|1|S1|R1|M1|U1)", "E2/F2:", "E3/F3: TRAMO_1(156|1|S1|R1|M1|U1)"}},
        {"LessonsOfUnknownTeachersAppearNowhere",
         {.soluc = {lesson("ZED", "MAT", "G1", "A1", "DOC", "1", "1"),
                    lesson("", "MAT", "G1", "A1", "DOC", "1", "1")}},
         {"E1/F1:", "E2/F2:"}},
    };
    // The vector is a function-local static, so ValuesIn and the name generator read the same
    // objects for the whole run.
    return cases;
}

class LessonEntries : public ImportRunTest, public ::testing::WithParamInterface<LessonCase> {};

TEST_P(LessonEntries, Resolve) {
    const auto& param = GetParam();
    // Worked example, BlankAssignmentKeyFallsBackToTheGroupsCourse. LEN in G1 has a blank ASIGT
    // key, so the subject comes from ASIGNOMT2 by G1's course C1, giving L1. LEN in G2 is not in
    // ASIGT, and G2's course C2 gives L2. MAT in G2 is in neither table, so X_MATERIAOMC stays
    // empty.
    const auto outcome = run(schoolWith(param.tables), kMinimalDocument);
    ASSERT_EQ(outcome.outcome, ImportOutcome::Completed);
    const auto doc = loadResult();
    EXPECT_EQ(renderTeacherBlocks(doc), param.expected);
    // The reported count equals the TRAMO_ entries actually written, so records without a day and
    // lessons of teachers not in PROFT are not counted.
    EXPECT_EQ(outcome.lessons, doc.selectNodes("//listasal[starts-with(@seq,'TRAMO_')]").size());
}

INSTANTIATE_TEST_SUITE_P(Import, LessonEntries, ::testing::ValuesIn(lessonCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------
// Failing runs: an error, no result file, an earlier one untouched, no table left held.

class ImportFailureTest : public ImportRunTest {
protected:
    // Every table is written with one lesson and the document is usable, so the run would
    // complete. Each test then breaks exactly one thing.
    void SetUp() override {
        ImportRunTest::SetUp();
        writeWorkTables(work(),
                        schoolWith({.soluc = {lesson("ANA", "MAT", "G1", "A1", "DOC", "1", "1")}}));
        writeFile(document(), kMinimalDocument);
    }

    // Runs the import expecting thq::Error; returns its message. The two folders must be
    // byte-for-byte as they were.
    std::string failingRun() {
        // The snapshots are taken before the run, so a failed run that wrote a result, a temporary
        // file or a table change shows up as a difference.
        const auto before = std::make_pair(snapshotFolder(docs()), snapshotFolder(work()));
        std::string message;
        try {
            runImport(document(), work());
            // ADD_FAILURE is non-fatal, so the folder and lock checks below still run when the
            // import unexpectedly succeeds.
            ADD_FAILURE() << "the run did not fail";
        } catch (const Error& e) {
            message = e.what();
        }
        EXPECT_EQ(snapshotFolder(docs()), before.first);
        EXPECT_EQ(snapshotFolder(work()), before.second);
        EXPECT_EQ(openEachExclusively(work()), "") << "a table is still held";
        return message;
    }
};

TEST_F(ImportFailureTest, MissingDocumentTouchesNothing) {
    // With SOLUC gone, a run that opened tables first would throw. Returning MissingDocument
    // instead shows the document is checked before any table is touched.
    fs::remove(data::tableFile(work(), WorkTable::Soluc));  // not even opened
    // A missing path and a folder in the document's place both give MissingDocument as an outcome
    // rather than an exception, with an empty result path and no file written.
    for (const bool folderInItsPlace : {false, true}) {
        SCOPED_TRACE(folderInItsPlace ? "a folder of that name" : "no such file");
        fs::remove_all(document());
        if (folderInItsPlace) fs::create_directory(document());
        const auto before = snapshotFolder(dir_.path());
        const auto outcome = runImport(document(), work());
        EXPECT_EQ(outcome.outcome, ImportOutcome::MissingDocument);
        EXPECT_EQ(outcome.resultPath, fs::path());
        EXPECT_EQ(snapshotFolder(dir_.path()), before);
        EXPECT_FALSE(fs::exists(result()));
    }
}

TEST_F(ImportFailureTest, MissingTableNamesTheFile) {
    writeFile(result(), "earlier result");
    // Each iteration removes one table, expects a failure naming its file, and puts the bytes
    // back, so only that table is missing when the run looks.
    for (const auto table : {WorkTable::Soluc, WorkTable::Grupost, WorkTable::Cursost,
                             WorkTable::Proft, WorkTable::Aulat, WorkTable::Asignomt,
                             WorkTable::Asignomt2, WorkTable::Diashorast, WorkTable::Asigt}) {
        const auto file = data::tableFile(work(), table);
        const std::string saved = readFile(file);
        fs::remove(file);
        const std::string message = failingRun();
        EXPECT_NE(message.find(file.filename().string()), std::string::npos) << message;
        writeFile(file, saved);
    }
    // No failing iteration overwrote or removed the earlier result.
    EXPECT_EQ(readFile(result()), "earlier result");
}

TEST_F(ImportFailureTest, UnusableDocumentsEndTheRunWithoutResult) {
    struct Case {
        const char* what;
        std::string text;
    };
    // The cases are: no SALIDAS; SALIDAS only deeper down; SALIDAS in lower case (names are
    // case-sensitive); malformed; empty; no root element; and plain text. Each must raise an error
    // whose message names the document.
    const Case cases[] = {
        {"no SALIDAS", "<SERVICIO><PARAMETROS/></SERVICIO>"},
        {"SALIDAS only deeper down", "<SERVICIO><X><SALIDAS/></X></SERVICIO>"},
        {"salidas in lower case", "<SERVICIO><salidas/></SERVICIO>"},
        {"malformed", "<SERVICIO><SALIDAS></SERVICIO>"},
        {"empty file", ""},
        {"no document element", "<?xml version=\"1.0\"?>\n<!-- nada -->\n"},
        {"not XML", "ASIG;PROF\nMAT;ANA\n"},
    };
    writeFile(result(), "earlier result");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(document(), c.text);
        const std::string message = failingRun();
        EXPECT_NE(message.find("horario.xml"), std::string::npos) << message;
    }
    EXPECT_EQ(readFile(result()), "earlier result");
}

TEST_F(ImportFailureTest, ResultThatCannotBeWritten) {
    // A non-empty folder where the result should go makes the write fail. failingRun then checks
    // that the folder and keep.txt are byte-for-byte unchanged.
    fs::create_directory(result());
    writeFile(result() / "keep.txt", "kept");
    const std::string message = failingRun();
    EXPECT_NE(message.find("ResultadoHoralishorario.xml"), std::string::npos) << message;
}

TEST_F(ImportFailureTest, SolutionWithoutAFieldTheImportReads) {
    // SOLUC is written with every layout field except AULA and holds one record. The error names
    // both the file and the missing field.
    auto fields = data::layoutOf(WorkTable::Soluc).fields;
    std::erase_if(fields, [](const data::FieldSpec& f) { return f.name == "AULA"; });
    data::DbfWriter soluc(disk(), data::tableFile(work(), WorkTable::Soluc), fields);
    soluc.append();
    soluc.setText("PROF", "ANA");
    soluc.setNumber("DIA", 1);
    soluc.post();
    soluc.close();
    const std::string message = failingRun();
    EXPECT_NE(message.find("SOLUC.DBF"), std::string::npos) << message;
    EXPECT_NE(message.find("AULA"), std::string::npos) << message;
}

// Four tables are each opened exclusively in this process in turn. Every run must fail naming the
// held table's file.
TEST_F(ImportFailureTest, TableHeldByAnotherHolderNamesTheTable) {
    writeFile(result(), "earlier result");
    // A holder that may write: one that only reads does not stop the import (LockedTables).
    for (const auto table :
         {WorkTable::Soluc, WorkTable::Proft, WorkTable::Cursost, WorkTable::Asigt}) {
        const auto file = data::tableFile(work(), table);
        SCOPED_TRACE(file.filename().string());
        std::string message;
        {
            data::DbfTable holder(disk(), file);
            holder.open(data::OpenMode::Exclusive);
            try {
                runImport(document(), work());
                ADD_FAILURE() << "the run did not fail";
            } catch (const Error& e) {
                message = e.what();
            }
        }
        EXPECT_NE(message.find(file.filename().string()), std::string::npos) << message;
        EXPECT_EQ(openEachExclusively(work()), "");
    }
    EXPECT_EQ(readFile(result()), "earlier result");
}

// Here the lock is held by a separate process, not by another handle in this one.
TEST_F(ImportFailureTest, TableHeldByAnotherProcess) {
    const auto file = data::tableFile(work(), WorkTable::Proft);
    std::string message;
    {
        HeldByAnotherProcess holder(file, "table-exclusive");
        // ASSERT stops the test if the helper could not take the lock, since the expectations
        // below would then mean nothing.
        ASSERT_TRUE(holder.holds());
        try {
            runImport(document(), work());
        } catch (const Error& e) {
            message = e.what();
        }
    }

    EXPECT_NE(message.find("PROFT.DBF"), std::string::npos) << message;
    EXPECT_FALSE(fs::exists(result()));
    EXPECT_EQ(openEachExclusively(work()), "");
    // Once the holder's scope has ended, the same import completes.
    EXPECT_EQ(runImport(document(), work()).outcome, ImportOutcome::Completed)
        << "the table is free again once the other process has let it go";
}

// ---------------------------------------------------------------------------------------
// Encodings: the result is written in the document's own encoding, table texts intact.

struct EncodingCase {
    const char* name;
    // With an empty declaration no XML declaration is written, so the parser takes the document as
    // UTF-8.
    std::string declaration;   // as the document declares it ("" for none)
    std::string documentText;  // "Educación" in that encoding
    // The expected bytes of the table text inside the result, in the case's encoding.
    std::string pena;          // "Peña" as the result's bytes
    std::string euro;          // "€ 1" as the result's bytes
};
void PrintTo(const EncodingCase& c, std::ostream* out) { *out << c.name; }

class ImportEncodingTest : public ImportRunTest,
                           public ::testing::WithParamInterface<EncodingCase> {};

TEST_P(ImportEncodingTest, WritesTheDocumentsOwnEncoding) {
    const auto& param = GetParam();
    std::string input;
    // Only a non-empty declaration is written, so the Undeclared case starts directly with the
    // root.
    if (!param.declaration.empty()) {
        input = "<?xml version=\"1.0\" encoding=\"" + param.declaration + "\"?>\n";
    }
    input += "<SERVICIO><CENTRO>" + param.documentText + "</CENTRO><SALIDAS/></SERVICIO>\n";
    // Table texts are Windows-1252: "Peña" and "€ 1".
    run({.proft = {{{"ABREV", "PEN"},
                    {"X_EMPLEADO",
                     "Pe\xF1"
                     "a"},
                    {"F_TOMAPOS", "\x80 1"}}}},
        input);

    const std::string raw = readFile(result());
    if (param.declaration.empty()) {
        // For an undeclared document the result begins with a bare declaration or with the root
        // itself; no encoding attribute is added.
        EXPECT_TRUE(raw.rfind("<?xml version=\"1.0\"?>", 0) == 0 || raw.rfind("<SERVICIO", 0) == 0)
            << raw.substr(0, 60);
    } else {
        const std::string declared =
            "<?xml version=\"1.0\" encoding=\"" + param.declaration + "\"?>";
        EXPECT_EQ(raw.substr(0, declared.size()), declared);
    }
    // The raw bytes are searched with the value's surrounding > and <, so each must appear as an
    // element's whole text in the case's encoding. ISO-8859-1 has no euro sign, so there € becomes
    // the character reference &#8364;, while windows-1252 writes byte 0x80.
    EXPECT_NE(raw.find(">" + param.documentText + "<"), std::string::npos) << raw;
    EXPECT_NE(raw.find(">" + param.pena + "<"), std::string::npos) << raw;
    EXPECT_NE(raw.find(">" + param.euro + "<"), std::string::npos) << raw;

    // Parsed back, every case decodes to the same UTF-8 texts.
    const auto doc = loadResult();
    EXPECT_EQ(selectTexts(doc, "/SERVICIO/CENTRO"), std::vector<std::string>{"Educación"});
    EXPECT_EQ(renderTeacherBlocks(doc), std::vector<std::string>{"Peña/€ 1:"});
}

INSTANTIATE_TEST_SUITE_P(
    Import, ImportEncodingTest,
    ::testing::Values(EncodingCase{"Latin1", "ISO-8859-1", "Educaci\xF3n",
                                   "Pe\xF1"
                                   "a",
                                   "&#8364; 1"},
                      EncodingCase{"Windows1252", "windows-1252", "Educaci\xF3n",
                                   "Pe\xF1"
                                   "a",
                                   "\x80 1"},
                      EncodingCase{"Utf8", "UTF-8", "Educación", "Peña", "€ 1"},
                      EncodingCase{"Undeclared", "", "Educación", "Peña", "€ 1"}),
    [](const auto& info) { return std::string(info.param.name); });

// The result is the document's own bytes with the first SALIDAS cut out and the new one put
// before the root's end tag: line ends, quoting, character references, a byte order mark and
// the rest stay exactly as the document has them, in every encoding it may come in.
struct CopyCase {
    const char* name;
    std::string declared;  // the declaration's encoding
    int unit;              // 1, or 2 for UTF-16
    // Only consulted when unit is 2. It picks which byte of each code unit carries the character.
    bool bigEndian;
    // Written before the encoded text and expected back unchanged at the start of the result.
    std::string bom;
};
void PrintTo(const CopyCase& c, std::ostream* out) { *out << c.name; }

// ASCII text in the code units of the case (the documents below are ASCII but for one text).
std::string encodeAscii(const CopyCase& c, const std::string& ascii) {
    // Single-byte cases pass through. For UTF-16 each ASCII char becomes two bytes with a zero
    // high byte: "<" becomes "\0<" big-endian and "<\0" little-endian. Non-ASCII input would not
    // be encoded correctly.
    if (c.unit == 1) return ascii;
    std::string out;
    for (const char ch : ascii) {
        out += c.bigEndian ? std::string{'\0', ch} : std::string{ch, '\0'};
    }
    return out;
}

class ImportCopyThroughTest : public ImportRunTest,
                              public ::testing::WithParamInterface<CopyCase> {};

TEST_P(ImportCopyThroughTest, KeepsBytesAroundSalidas) {
    const auto& c = GetParam();
    // Single-quoted declaration, CRLF line ends, doubled spaces in the root's start tag and the
    // reference &#57;. A writer that reserialized the document would change each of these.
    const std::string before =
        "<?xml version='1.0' encoding='" + c.declared + "'?>\r\n<!-- antes -->\r\n" +
        "<SERVICIO  modo='horario' >\r\n  <CENTRO codigo=\"9&#57;\"></CENTRO>\r\n  ";
    const std::string oldSalidas =
        "<SALIDAS><listasal seq='X'><salida>viejo</salida></listasal>"
        "</SALIDAS>";
    // Escaped entities, a character reference and a CDATA section. The test expects them in the
    // result exactly as written, not decoded.
    const std::string between = "\r\n  <OTRO a='&lt;&gt;'>&#233;<![CDATA[<x>]]></OTRO>\r\n";
    // A space before the end tag's '>' and a comment after the root. Both must stay in the tail.
    const std::string rootEnd = "</SERVICIO >\r\n<!-- despues -->\r\n";
    const std::string input = c.bom + encodeAscii(c, before + oldSalidas + between + rootEnd);
    // The lesson's group, room and task are unknown, and there are no slots. The employee text
    // holds <, & and > that must be escaped inside the new SALIDAS.
    run({.soluc = {lesson("PEN", "MAT", "G1", "A1", "T", "1", "2")},
         .proft = {{{"ABREV", "PEN"},
                    {"X_EMPLEADO",
                     "Pe\xF1"
                     "a <&>"},
                    {"F_TOMAPOS", "\x80 1"}}}},
        input);

    const std::string raw = readFile(result());
    // The expected head is everything before the old SALIDAS followed directly by the text that
    // came after it. The old element is cut and nothing is put in its place.
    const std::string head = c.bom + encodeAscii(c, before + between);
    const std::string tail = encodeAscii(c, rootEnd);
    // Guards the substr calls below, which would throw if the result were shorter than head and
    // tail together.
    ASSERT_GT(raw.size(), head.size() + tail.size());
    EXPECT_EQ(raw.substr(0, head.size()), head);
    EXPECT_EQ(raw.substr(raw.size() - tail.size()), tail);
    // What lies between the kept head and tail is the new SALIDAS alone.
    const std::string salidas = raw.substr(head.size(), raw.size() - head.size() - tail.size());
    // The new SALIDAS opens with no attributes and no whitespace, and the status block comes
    // first.
    EXPECT_EQ(salidas.substr(0, encodeAscii(c, "<SALIDAS><ERROR>").size()),
              encodeAscii(c, "<SALIDAS><ERROR>"));
    EXPECT_EQ(salidas.find(encodeAscii(c, "viejo")), std::string::npos);

    const auto doc = loadResult();
    EXPECT_EQ(rootChildren(doc), (std::vector<std::string>{"CENTRO", "OTRO", "SALIDAS"}));
    // T is not in ASIGNOMT, so the activity keeps the code as text. Slot, room, subject and unit
    // find nothing and stay empty. The name decodes back with its escaped characters intact.
    EXPECT_EQ(renderTeacherBlocks(doc), std::vector<std::string>{"Peña <&>/€ 1: TRAMO_1(T|||||)"});
}

// Both UTF-16 cases declare "UTF-16", so only the byte order mark tells the byte order.
INSTANTIATE_TEST_SUITE_P(Import, ImportCopyThroughTest,
                         ::testing::Values(CopyCase{"Utf8", "UTF-8", 1, false, ""},
                                           CopyCase{"Utf8Bom", "UTF-8", 1, false, "\xEF\xBB\xBF"},
                                           CopyCase{"Latin1", "ISO-8859-1", 1, false, ""},
                                           CopyCase{"Latin9", "ISO-8859-15", 1, false, ""},
                                           CopyCase{"Windows1252", "windows-1252", 1, false, ""},
                                           CopyCase{"Ascii", "US-ASCII", 1, false, ""},
                                           CopyCase{"Utf16Le", "UTF-16", 2, false, "\xFF\xFE"},
                                           CopyCase{"Utf16Be", "UTF-16", 2, true, "\xFE\xFF"}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------
// The sample school: export, a SOLUC as another dBase writer leaves it, import.

// The first record of a table whose fields hold these values, every field as text.
Row findRecord(const fs::path& folder, WorkTable table, const Row& criteria) {
    // A linear scan from the first record. Each criterion compares a field's text exactly, so
    // empty criteria match the first record. When nothing matches it throws std::runtime_error.
    data::DbfTable dbf(disk(), data::tableFile(folder, table));
    dbf.open();
    for (dbf.first(); !dbf.eof(); dbf.next()) {
        const bool match = std::all_of(criteria.begin(), criteria.end(), [&](const auto& c) {
            return dbf.text(c.first) == c.second;
        });
        if (!match) continue;
        Row row;
        // The record is returned with every field of the table, all as text.
        for (const auto& field : dbf.fields()) row[field.name] = dbf.text(field.name);
        return row;
    }
    throw std::runtime_error("no such record in " + dbf.path().string());
}

// A SOLUC record for the Python writer; day and hour are numbers' text.
struct SolucRecord {
    std::string subject, teacher, group, room, activity, day, hour;
};

// Strings are wrapped in double quotes with nothing escaped, so they must not contain a double
// quote or backslash. Day and hour go in bare and must be number text.
std::string toJson(const std::vector<SolucRecord>& records) {
    const auto quoted = [](const std::string& s) { return "\"" + s + "\""; };
    std::string json = "[";
    for (const auto& r : records) {
        // The comma goes before every element but the first: after the first append, json holds
        // more than the opening bracket.
        json += (json.size() > 1 ? "," : "") + std::string("[") + quoted(r.subject) + "," +
                quoted(r.teacher) + "," + quoted(r.group) + "," + quoted(r.room) + "," +
                quoted(r.activity) + "," + r.day + "," + r.hour + "]";
    }
    return json + "]";
}

TEST(ImportRoundTrip, SampleSchoolThroughAnotherDbaseWriter) {
    TH_REQUIRE_PYTHON_READERS();
    TempDir dir;
    const fs::path work = dir / "htemp";
    fs::create_directories(work);
    const fs::path document = dir / "sierra.xml";
    fs::copy_file(sourceDir() / "samples" / "ies-sierra-de-la-vega.xml", document);
    // The export fills the work folder from the sample school, so the codes below are the ones the
    // export assigned.
    ASSERT_EQ(exporter::runExport(document, work), exporter::ExportOutcome::Completed);

    // Short codes looked up by the keys the school-management system knows them by.
    const auto code = [&](WorkTable table, const Row& criteria, const char* field) {
        return findRecord(work, table, criteria).at(field);
    };
    const std::string garcia = code(WorkTable::Proft, {{"X_EMPLEADO", "1001"}}, "ABREV");
    const std::string oneill = code(WorkTable::Proft, {{"X_EMPLEADO", "1005"}}, "ABREV");
    // The sample's teacher 1005 exports with a single quote in its abbreviation.
    ASSERT_EQ(oneill, "O'NE");
    const std::string g1a = code(WorkTable::Grupost, {{"CLAVE", "G1ESOA"}}, "ABREV");
    const std::string g1b = code(WorkTable::Grupost, {{"CLAVE", "G1ESOB"}}, "ABREV");
    const std::string maths = code(WorkTable::Asigt, {{"CLAVE", "M102"}, {"CGRUP", g1a}}, "CASIG");
    const std::string lengua = code(WorkTable::Asigt, {{"CLAVE", "M101"}, {"CGRUP", g1b}}, "CASIG");
    const std::string meeting = code(WorkTable::Asignomt, {{"CODTAREA", "300"}}, "COD");
    const std::string teaching = code(WorkTable::Asignomt, {{"CODTAREA", "156"}}, "COD");
    const std::string lab = code(WorkTable::Aulat, {{"DEPCENTRO", "LAB1"}}, "ABREV");
    const std::string gym = code(WorkTable::Aulat, {{"DEPCENTRO", "GIM"}}, "ABREV");
    // DIA and HORA are read back from the slot records, so the SOLUC lessons land in slots
    // DIASHORAST really has.
    const Row wedSecond =
        findRecord(work, WorkTable::Diashorast, {{"CODDIHO", "T2"}, {"DIA", "3"}});
    const Row friSixth = findRecord(work, WorkTable::Diashorast, {{"CODDIHO", "T6"}, {"DIA", "5"}});
    const Row monFirst = findRecord(work, WorkTable::Diashorast, {{"CODDIHO", "T1"}, {"DIA", "1"}});

    // The third record is deleted.
    const std::vector<SolucRecord> records = {
        {maths, garcia, g1a, lab, teaching, wedSecond.at("DIA"), wedSecond.at("HORA")},
        {lengua, oneill, g1b, gym, teaching, monFirst.at("DIA"), monFirst.at("HORA")},
        {maths, garcia, g1a, gym, teaching, "2", "1"},
        {meeting, garcia, "", "", meeting, friSixth.at("DIA"), friSixth.at("HORA")},
        {maths, garcia, g1a, "", teaching, "0", "0"},
    };
    // The Python dbf package writes a dBase III SOLUC with code page 1252 and this field layout.
    // Unused fields are left blank and SESIONES is set to 1. table[2] is the third record, the one
    // deleted.
    const auto written =
        runPython(R"(
import dbf, json, sys
table = dbf.Table(sys.argv[1], 'ASIG C(4); PROF C(4); CODGRUPO C(4); TURNO C(1); NIVEL C(5); '
                  'CURSO C(3); GRUPO C(1); AULA C(4); TAREA C(4); DIA N(2,0); HORA N(2,0); '
                  'SESIONES N(2,0)', dbf_type='db3', codepage='cp1252')
table.open(mode=dbf.READ_WRITE)
for asig, prof, group, room, task, day, hour in json.loads(sys.argv[2]):
    table.append((asig, prof, group, '', '', '', '', room, task, day, hour, 1))
with table[2] as record:
    dbf.delete(record)
table.close()
)",
                  {data::tableFile(work, WorkTable::Soluc).string(), toJson(records)});
    // A failed script gives nonzero exit code and its stderr explains why.
    ASSERT_EQ(written.exitCode, 0) << written.err;
    {  // The production-index flag, as the timetable program leaves it.
        // The stream closes at the end of the block, so the byte is on disk before the import
        // reads the table.
        std::fstream soluc(data::tableFile(work, WorkTable::Soluc),
                           std::ios::in | std::ios::out | std::ios::binary);
        soluc.seekp(28);
        // The import must still complete with this header flag set.
        soluc.put('\x01');
    }

    const auto outcome = runImport(document, work);
    ASSERT_EQ(outcome.outcome, ImportOutcome::Completed);
    EXPECT_EQ(outcome.resultPath, dir / "ResultadoHoralissierra.xml");
    // All ten teachers of the sample's PROFT get blocks, and only the three live lessons with a
    // day are written.
    EXPECT_EQ(outcome.teachers, 10u);
    EXPECT_EQ(outcome.lessons, 3u);
    const auto doc = XmlDocument::load(outcome.resultPath);

    EXPECT_EQ(selectTexts(doc, "/SERVICIO/SALIDAS/ERROR/salida[@dato='REGISTROS RECUPERADOS']"),
              std::vector<std::string>{"10"});
    // Blocks follow PROFT order, so the tenth teacher's block carries employee 1010.
    EXPECT_EQ(
        selectTexts(doc, "/SERVICIO/SALIDAS/listasal[@seq='EMP_10']/salida[@dato='X_EMPLEADO']"),
        std::vector<std::string>{"1010"});
    // Selects the blocks whose X_EMPLEADO item equals the employee, then renders each of their
    // nested entries as "seq: dato=text ...". The employee is put into the XPath inside single
    // quotes.
    const auto lessonsOf = [&](const std::string& employee) {
        std::vector<std::string> entries;
        for (const auto& entry :
             doc.selectNodes("/SERVICIO/SALIDAS/listasal[salida[@dato='X_EMPLEADO']='" + employee +
                             "']/listasal")) {
            std::string values = entry.attribute("seq").value_or("?") + ":";
            for (const auto& item : entry.childElements("salida")) {
                values += " " + item.attribute("dato").value_or("?") + "=" + item.text();
            }
            entries.push_back(values);
        }
        return entries;
    };
    // Teacher 1001's lessons: first the Wednesday second-slot lesson, with lab, subject and unit
    // resolved. Then the meeting, whose activity and subject both come out as 300 with no unit or
    // room. The deleted gym lesson and the day-0 record give nothing.
    EXPECT_EQ(lessonsOf("1001"),
              (std::vector<std::string>{
                  "TRAMO_1: X_ACTIVIDAD=156 N_DIASEMANA=3 X_TRAMO=T2 X_DEPCENTRO=LAB1 "
                  "X_MATERIAOMC=M102 X_UNIDAD=G1ESOA",
                  "TRAMO_2: X_ACTIVIDAD=300 N_DIASEMANA=5 X_TRAMO=T6 X_DEPCENTRO= "
                  "X_MATERIAOMC=300 X_UNIDAD="}));
    EXPECT_EQ(lessonsOf("1005"),
              (std::vector<std::string>{
                  "TRAMO_1: X_ACTIVIDAD=156 N_DIASEMANA=1 X_TRAMO=T1 X_DEPCENTRO=GIM "
                  "X_MATERIAOMC=M101 X_UNIDAD=G1ESOB"}));
    EXPECT_EQ(doc.selectNodes("//listasal[starts-with(@seq,'TRAMO_')]").size(), 3u);
    EXPECT_EQ(selectTexts(doc, "/SERVICIO/PARAMETROS/CENTRO"),
              std::vector<std::string>{"IES Sierra de la Vega"});
    // The result keeps the document's own declaration, as the encoding cases show, so the sample's
    // ISO-8859-1 must survive export and import.
    EXPECT_EQ(
        readFile(outcome.resultPath).rfind("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>", 0),
        0u);
}

}  // namespace
}  // namespace thq::test

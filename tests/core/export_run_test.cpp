// The export run as a whole: reading rules, all-or-nothing replacement, refusals.
#include "export/export_run.hpp"

#include <gtest/gtest.h>

#include <set>

#include "base/error.hpp"
#include "dbase/dbf_table.hpp"
#include "export_fixture.hpp"

namespace thq::test {
namespace {

using data::WorkTable;
using Column = std::vector<std::string>;

// Only the SALIDAS element is read: the PROFESORES rows under OTRO never appear. The seq match is
// case-sensitive, so the 'Profesores' section with MAL is skipped. Sections with the same seq are
// read in document order, which is why TRES comes third.
TEST(ExportRun, ReadingRules) {
    ExportFixture f;
    f.exportXml(
        "<?xml version='1.0'?>\n"
        "<SERVICIO><OTRO><listasal seq='PROFESORES'><listasal><salida>X</salida><salida>X</salida>"
        "<salida>X</salida><salida>NO</salida></listasal></listasal></OTRO>\n"
        "<SALIDAS>\n"
        " <listasal seq='PROFESORES'>\n"
        "  <listasal><salida> "
        "\t1001\r\n</salida><salida>a</salida><salida>Uno</salida><salida>UNO</salida></listasal>\n"
        "  "
        "<listasal><salida>1002<salida>anidado</salida></salida><salida>b</salida><texto>no</texto>"
        "<salida>Dos</salida><salida>DOS</salida></listasal>\n"
        " </listasal>\n"
        " <listasal "
        "seq='Profesores'><listasal><salida>X</salida><salida>X</salida><salida>X</salida>"
        "<salida>MAL</salida></listasal></listasal>\n"
        " <listasal seq='PROFESORES'><listasal><salida>1003</salida><salida>\u00a0c\u00a0</salida>"
        "<salida> </salida><salida>TRES</salida></listasal></listasal>\n"
        "</SALIDAS></SERVICIO>\n");
    // The four values of a row fill X_EMPLEADO, F_TOMAPOS, NOMBRE and ABREV in that order; the
    // `texto` element is not a value, so Dos still lands third.
    EXPECT_EQ(f.column(WorkTable::Proft, "ABREV"), (Column{"UNO", "DOS", "TRES"}));
    // Surrounding tabs, spaces and CRLF are trimmed from " \t1001\r\n". A nested salida's text
    // joins the outer text, and "1002anidado" comes back cut to its first ten characters.
    EXPECT_EQ(f.column(WorkTable::Proft, "X_EMPLEADO"), (Column{"1001", "1002anidad", "1003"}));
    // Non-breaking spaces are not trimmed.
    EXPECT_EQ(f.column(WorkTable::Proft, "F_TOMAPOS"), (Column{"a", "b", "\u00a0c\u00a0"}));
    // A value of only a space becomes empty.
    EXPECT_EQ(f.column(WorkTable::Proft, "NOMBRE"), (Column{"Uno", "Dos", ""}));
}

// A missing document, or a folder given as the document, is an outcome rather than an exception.
// The placeholder PROFT.DBF must not be touched.
TEST(ExportRun, MissingDocumentTouchesNothing) {
    ExportFixture f;
    writeFile(f.work() / "PROFT.DBF", "old");
    const auto before = snapshotFolder(f.work());
    EXPECT_EQ(exporter::runExport(f.work() / "nada.xml", f.work()),
              exporter::ExportOutcome::MissingDocument);
    EXPECT_EQ(exporter::runExport(f.work(), f.work()), exporter::ExportOutcome::MissingDocument);
    EXPECT_EQ(snapshotFolder(f.work()), before);
}

// Refusals: an unclosed document names its invalidity, a wrong root names the element, and an
// empty file names the document.
TEST(ExportRun, RefusedDocumentsLeaveTheWorkFolderAsItWas) {
    const std::vector<std::pair<std::string, std::string>> documents = {
        {"<SERVICIO><SALIDAS>", "no es válido"},
        {"<?xml version='1.0'?><OTRO><SALIDAS/></OTRO>", "<OTRO>"},
        {"", "school.xml"},
    };
    for (const auto& [xml, mentions] : documents) {
        ExportFixture f;
        // A good export first, so the folder has real tables whose bytes a refusal must keep.
        f.exportXml(schoolXml({{"PROFESORES", {{"1", "a", "Uno", "UNO"}}}}));
        const auto before = snapshotFolder(f.work());
        try {
            f.exportXml(xml);
            ADD_FAILURE() << "accepted: " << xml;
        } catch (const Error& error) {
            EXPECT_NE(std::string(error.what()).find(mentions), std::string::npos) << error.what();
        }
        EXPECT_EQ(snapshotFolder(f.work()), before) << xml;
    }
}

// The hook throws at each named step in turn, and the sample school is large enough to reach every
// one of them. The folder keeps an extra index and lacks DIASHORAST.DBF, so undoing must neither
// drop the index nor recreate the table.
TEST(ExportRun, AFailingStepLeavesEveryTableAsItWas) {
    const std::string school = readFile(sourceDir() / "samples" / "ies-sierra-de-la-vega.xml");
    for (const char* failing :
         {"BuildSubjectCatalogue", "AppendTaskCatalogue", "BuildSubjectCourseTable",
          "BuildTeacherTable", "BuildRoomTable", "BuildCourseAndGroupTables",
          "BuildAssignmentTable", "BuildSlotTable", "ReplaceWorkTables"}) {
        ExportFixture f;
        f.exportXml(schoolXml({{"PROFESORES", {{"1", "a", "Uno", "UNO"}}}}));
        writeFile(f.work() / "ASIGNOMT.MDX", "index");
        std::filesystem::remove(f.work() / "DIASHORAST.DBF");  // absent before: must stay absent
        const auto before = snapshotFolder(f.work());
        // The new document is written after the snapshot; it lies outside the work folder anyway.
        writeFile(f.document(), school);
        exporter::ExportOptions hooks;
        hooks.beforeStep = [&](std::string_view step) {
            if (step == failing)
                throw Error(ErrorKind::InputOutput, "fallo provocado en " + std::string(step));
        };
        EXPECT_THROW(exporter::runExport(f.document(), f.work(), hooks), Error) << failing;
        EXPECT_EQ(snapshotFolder(f.work()), before) << failing;
    }
}

TEST(ExportRun, SuccessReplacesAllTablesAndRemovesTheirIndexes) {
    ExportFixture f;
    f.exportXml(schoolXml({{"PROFESORES", {{"1", "a", "Uno", "UNO"}, {"2", "b", "Dos", "DOS"}}}}));
    // Every export table gets an index file; a success removes them all, while files that belong
    // to no export table stay.
    for (auto table : data::exportTables()) writeFile(data::indexFile(f.work(), table), "index");
    writeFile(f.work() / "SOLUC.MDX", "keep");
    writeFile(f.work() / "OTRA.DBF", "keep");
    f.exportXml(schoolXml({{"PROFESORES", {{"3", "c", "Tres", "TRES"}}}}));
    EXPECT_EQ(f.column(WorkTable::Proft, "ABREV"), (Column{"TRES"}));
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(f.work()))
        names.insert(entry.path().filename().string());
    // With the note for the import: no teacher kept, so every old code changed its meaning.
    EXPECT_EQ(names,
              (std::set<std::string>{"ASIGNOMT.DBF", "ASIGNOMT2.DBF", "PROFT.DBF", "AULAT.DBF",
                                     "CURSOST.DBF", "GRUPOST.DBF", "ASIGT.DBF", "DIASHORAST.DBF",
                                     "SOLUC.MDX", "OTRA.DBF", ".transhoralis-codes"}));
}

// An exclusive hold on one table must stop the export with that file named, before any table
// changes.
TEST(ExportRun, ATableHeldByAnotherProgramStopsTheExport) {
    ExportFixture f;
    f.exportXml(schoolXml({{"PROFESORES", {{"1", "a", "Uno", "UNO"}}}}));
    const auto before = snapshotFolder(f.work());
    data::DbfTable held(disk(), f.work() / "GRUPOST.DBF");
    held.open(data::OpenMode::Exclusive);
    try {
        f.exportXml(schoolXml({{"PROFESORES", {{"3", "c", "Tres", "TRES"}}}}));
        ADD_FAILURE() << "export went on while GRUPOST was held";
    } catch (const Error& error) {
        EXPECT_NE(std::string(error.what()).find("GRUPOST.DBF"), std::string::npos) << error.what();
    }
    // The hold is released before the folder is compared.
    held.close();
    EXPECT_EQ(snapshotFolder(f.work()), before);
}

// Unlike a missing document, a missing work folder throws, and the message names it.
TEST(ExportRun, AMissingWorkFolderIsNamed) {
    ExportFixture f;
    writeFile(f.document(), schoolXml({}));
    try {
        exporter::runExport(f.document(), f.work() / "no-existe");
        ADD_FAILURE();
    } catch (const Error& error) {
        EXPECT_NE(std::string(error.what()).find("no-existe"), std::string::npos);
    }
}

// Records are compared as field text, so the date in each table's header does not enter the
// comparison.
TEST(ExportRun, TheSameDocumentTwiceGivesTheSameTables) {
    ExportFixture f;
    const std::string school = readFile(sourceDir() / "samples" / "ies-sierra-de-la-vega.xml");
    f.exportXml(school);
    std::vector<std::vector<Record>> first;
    for (auto table : data::exportTables()) first.push_back(f.table(table));
    f.exportXml(school);
    std::size_t i = 0;
    for (auto table : data::exportTables()) EXPECT_EQ(f.table(table), first[i++]);
}

}  // namespace
}  // namespace thq::test

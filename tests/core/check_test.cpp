// `check` and the import report: every problem named with its place, nothing written.
#include <gtest/gtest.h>

#include <cerrno>

#include "base/error.hpp"
#include "base/findings.hpp"
#include "export/export_run.hpp"
#include "export_fixture.hpp"
#include "faulty_file_system.hpp"
#include "os/platform_file.hpp"

namespace thq::test {
namespace {

// The document is written to a temporary folder and checked there. Each finding becomes one
// formatted line, in the order the findings list holds them.
std::vector<std::string> checkLines(const std::string& xml) {
    TempDir dir;
    writeFile(dir / "doc.xml", xml);
    Findings findings;
    exporter::checkDocument(dir / "doc.xml", findings);
    std::vector<std::string> lines;
    for (const auto& finding : findings.list()) lines.push_back(formatLine(finding));
    return lines;
}

// The code doubles as the interval's name. Values are tagged with dato, so their order in the row
// can differ from INICIO, FIN, ORDEN.
Row interval(const char* code, const char* start, const char* end, const char* order) {
    return {dato("CODIGO_QUELVA", code), dato("NOMBRE", code), dato("INICIO", start),
            dato("FIN", end), dato("ORDEN", order)};
}

TEST(Check, OneDocumentPerFinding) {
    struct Case {
        const char* what;
        std::vector<SectionRows> sections;
        std::vector<std::string> lines;
    };
    // Forty-five characters, five more than PROFT's NOMBRE keeps, so the warning shows the value
    // cut to forty.
    const std::string longName(45, 'n');
    // Each case lists its lines in order: level (ERROR, AVISO or NOTA), section, 1-based row, then
    // text. A short code that is taken falls back to a digit form, for example GARCES to GAR1
    // because GARC is row 1's. A long code equal to an earlier one in any letter case is left out
    // of ASIGNOMT. An order of '01' or '41' is refused, since it must be 1 to 40 without leading
    // zeros.
    const std::vector<Case> cases = {
        {"a clean document", {{"PROFESORES", {{"1", "a", "Uno", "UNO"}}}}, {}},
        {"a row with one value",
         {{"AULAS", {{"A1"}}}},
         {"AVISO AULAS fila 1: la fila tiene menos de dos valores y no se lee"}},
        {"a teacher code that falls back",
         {{"PROFESORES",
           {{"1", "a", "A", "GARCIA"}, {"2", "b", "B", "OTRO"}, {"3", "c", "C", "GARCES"}}}},
         {"NOTA PROFESORES fila 3: código GARCES guardado como GAR1, GARC ya es de fila 1"}},
        {"a task whose code a subject holds",
         {{"MATERIAS", {{"M1", "Mat", "MATES", "C1", "60"}}},
          {"TAREAS", {{"156", "Mates", "MATEX"}}}},
         {"AVISO MATERIAS fila 1: el curso 'C1' no tiene grupos: la materia no se asigna a ninguno",
          "AVISO TAREAS fila 1: código MATEX guardado como MAT1, MATE ya es de MATERIAS fila 1"}},
        {"a text cut to its field",
         {{"PROFESORES", {{"1", "a", longName, "UNO"}}}},
         {"AVISO PROFESORES fila 1: NOMBRE de PROFT guarda 40 caracteres: '" + longName +
          "' queda '" + std::string(40, 'n') + "'"}},
        {"a character Windows-1252 lacks",
         {{"PROFESORES", {{"1", "a", "Łukasz", "LUK"}}}},
         {"AVISO PROFESORES fila 1: valor 2: 'Łukasz' tiene caracteres que Windows-1252 no tiene y "
          "se guarda "
          "como '?ukasz'"}},
        {"a group of no course",
         {{"GRUPOS", {{"G1", "1A", "C9"}}}},
         {"AVISO GRUPOS fila 1: el curso 'C9' no está en CURSOS: el grupo queda sin NIVEL ni "
          "CURSO"}},
        {"a subject whose course has no group",
         {{"MATERIAS", {{"M1", "Mat", "MATES", "C1", "60"}}}},
         {"AVISO MATERIAS fila 1: el curso 'C1' no tiene grupos: la materia no se asigna a "
          "ninguno"}},
        {"the long-code gate, in any letter case",
         {{"MATERIAS", {{"M1", "Mat", "MATES", "", ""}, {"M2", "Mat", "mates", "", ""}}}},
         {"AVISO MATERIAS fila 1: el curso '' no tiene grupos: la materia no se asigna a ninguno",
          "NOTA MATERIAS fila 2: el código largo mates ya es de fila 1: la fila no entra en "
          "ASIGNOMT",
          "AVISO MATERIAS fila 2: el curso '' no tiene grupos: la materia no se asigna a ninguno"}},
        {"two subjects of one course under one code",
         {{"CURSOS", {{"C1", "", "", "ESO", "1"}}},
          {"GRUPOS", {{"G1", "1A", "C1"}}},
          {"MATERIAS",
           {{"M1", "Mat", "MATES", "C1", "60"},
            {"M2", "Mat", "MATES", "C1", "60"},
            {"M3", "Mat", "mates", "C1", "60"},
            {"M1", "Mat", "MATES", "C1", "60"}}}},
         {"NOTA MATERIAS fila 2: el código largo MATES ya es de fila 1: la fila no entra en "
          "ASIGNOMT",
          "AVISO MATERIAS fila 2: la materia 'M2' tiene el mismo código MATE que la materia 'M1' "
          "en los grupos del curso 'C1': sus lecciones se importarán como de la primera",
          "NOTA MATERIAS fila 3: el código largo mates ya es de fila 1: la fila no entra en "
          "ASIGNOMT",
          "AVISO MATERIAS fila 3: la materia 'M3' tiene el mismo código MATE que la materia 'M1' "
          "en los grupos del curso 'C1': sus lecciones se importarán como de la primera",
          "NOTA MATERIAS fila 4: el código largo MATES ya es de fila 1: la fila no entra en "
          "ASIGNOMT"}},
        {"order numbers no pass matches",
         {{"INTERVALOS",
           {interval("T1", "8:00", "9:00", "01"), interval("T2", "8:00", "9:00", "41")}}},
         {"AVISO INTERVALOS fila 1: el orden '01' no es un número de 1 a 40 escrito sin ceros ni "
          "decimales: el "
          "intervalo no se escribe",
          "AVISO INTERVALOS fila 2: el orden '41' no es un número de 1 a 40 escrito sin ceros ni "
          "decimales: el "
          "intervalo no se escribe"}},
        {"two intervals sharing an order number",
         {{"INTERVALOS",
           {interval("T1", "8:00", "9:00", "1"), interval("T2", "9:00", "10:00", "1")}}},
         {"AVISO INTERVALOS fila 2: el orden 1 también es el de la fila 1: los dos intervalos "
          "ocupan tramos "
          "seguidos"}},
        {"a value without dato",
         {{"INTERVALOS",
           {{dato("ORDEN", "1"), dato("INICIO", "8:00"), dato("FIN", "9:00"), "suelto"}}}},
         {"AVISO INTERVALOS fila 1: el valor 3 no tiene atributo dato y no se lee"}},
        {"minutes that are not a whole number",
         {{"CURSOS", {{"C1", "", "", "ESO", "1"}}},
          {"GRUPOS", {{"G1", "1A", "C1"}}},
          {"MATERIAS", {{"M1", "Mat", "MATES", "C1", "90.5"}}}},
         {"ERROR MATERIAS fila 1: valor 4 (minutos): '90.5' no es un valor entero válido"}},
        {"a time with seconds",
         {{"INTERVALOS", {interval("T1", "08:00:00", "9:00", "1")}}},
         {"ERROR INTERVALOS fila 1: dato INICIO ('08:00:00'): '00:00' no es un valor entero "
          "válido"}},
    };
    // An empty expected list means the check must report nothing at all.
    for (const auto& c : cases) EXPECT_EQ(checkLines(schoolXml(c.sections)), c.lines) << c.what;
}

// Three errors and several warnings: check names them all; the export stops at the first,
// naming its place, and writes nothing; check leaves the work folder as it was.
TEST(Check, ReportsEverythingTheExportStopsAt) {
    // Three errors are planted: M2's minutes "90.5", M3's minutes "1h" and the end time "9:x".
    // Among the warnings are G3, whose course C2 is not in CURSOS, and M4, a row with one value.
    const std::string xml = schoolXml({
        {"CURSOS", {{"C1", "", "", "ESO", "1"}}},
        {"GRUPOS", {{"G1", "1A", "C1"}, {"G2", "1B", "C1"}, {"G3", "2A", "C2"}}},
        {"MATERIAS",
         {{"M1", "Mat", "MATES", "C1", "60"},
          {"M2", "Mat", "MATEX", "C1", "90.5"},
          {"M3", "Mat", "MATEY", "C1", "1h"},
          {"M4"}}},
        {"INTERVALOS", {interval("T1", "8:00", "9:x", "1")}},
    });
    const auto lines = checkLines(xml);
    std::size_t errors = 0;
    std::size_t warnings = 0;
    for (const auto& line : lines) {
        // An rfind at position 0 that returns 0 is a starts-with test.
        errors += line.rfind("ERROR ", 0) == 0 ? 1 : 0;
        warnings += line.rfind("AVISO ", 0) == 0 ? 1 : 0;
    }
    EXPECT_EQ(errors, 3u);
    // Only a lower bound is set, since the exact number of warnings is not fixed by this test.
    EXPECT_GE(warnings, 2u);

    ExportFixture f;
    // A clean export first fills the work folder, so the snapshot proves the failing export and
    // the check leave existing tables untouched.
    f.exportXml(schoolXml({{"PROFESORES", {{"1", "a", "Uno", "UNO"}}}}));
    const auto before = snapshotFolder(f.work());
    writeFile(f.document(), xml);
    try {
        // The export stops at the first error in document order, M2's minutes, although two more
        // follow.
        exporter::runExport(f.document(), f.work());
        ADD_FAILURE() << "the export went through";
    } catch (const Error& error) {
        EXPECT_EQ(error.kind(), ErrorKind::Conversion);
        EXPECT_EQ(std::string(error.what()), "'90.5' no es un valor entero válido");
        // The detail gives the section, row, value position with its meaning, and the offending
        // text.
        EXPECT_EQ(error.detail(), "MATERIAS, fila 2, valor 4 (minutos): '90.5'");
    }
    EXPECT_EQ(snapshotFolder(f.work()), before);

    Findings findings;
    exporter::checkDocument(f.document(), findings);
    EXPECT_EQ(snapshotFolder(f.work()), before);
    // Every line that is neither ERROR nor AVISO counts as a note. The summary must total exactly
    // what the check listed.
    EXPECT_EQ(summaryLine(findings), "3 errores, " + std::to_string(warnings) + " avisos, " +
                                         std::to_string(lines.size() - errors - warnings) +
                                         " notas");
}

// A temporary folder that fails (a full disk) is the machine's problem, not an error of the
// document: the check ends with that error alone and lists nothing.
TEST(Check, AFailingTemporaryFolderEndsTheCheckAlone) {
    TempDir dir;
    writeFile(dir / "doc.xml", schoolXml({{"PROFESORES", {{"1", "a", "Uno", "UNO"}}}}));
    // Each chosen call fails on its own, with a fresh finding list and file system per pass.
    for (const std::size_t call : {1u, 2u, 6u}) {  // the folder, then writes of its tables
        SCOPED_TRACE(call);
        Findings findings;
        FaultyFileSystem files;
        files.failNthCall(call, ENOSPC);
        const std::string error = errorOf(
            [&] { exporter::checkDocument(dir / "doc.xml", findings, {}, nullptr, files); });
        // The disk-full error surfaces as the check's error, and no finding about the document is
        // kept.
        EXPECT_NE(error.find("no queda espacio en el disco"), std::string::npos) << error;
        EXPECT_TRUE(findings.empty());
    }
}

TEST(Check, ADocumentThatDoesNotLoadIsOneError) {
    // An unclosed document fails to load. The check turns that into a single ERROR line headed
    // "documento" that names a line of the XML.
    const auto lines = checkLines("<SERVICIO><SALIDAS>");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("ERROR documento: ", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find("línea"), std::string::npos) << lines[0];
}

}  // namespace
}  // namespace thq::test

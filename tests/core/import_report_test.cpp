// The import's report: what the result document could not carry, with the SOLUC record.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

#include "base/findings.hpp"
#include "base/text.hpp"
#include "core/import_fixture.hpp"
#include "import/import_run.hpp"
#include "test_support.hpp"

namespace thq::test {
namespace {

TEST(ImportReport, NamesEveryLookupThatFoundNothingAndEveryLostLesson) {
    TempDir dir;
    const auto work = dir / "HTEMP";
    std::filesystem::create_directory(work);
    writeFile(dir / "doc.xml", "<SERVICIO><SALIDAS/></SERVICIO>");
    WorkTables tables;
    tables.proft = {{{"ABREV", "ANA"}, {"X_EMPLEADO", "1"}},
                    {{"ABREV", "LUIS"}, {"X_EMPLEADO", "2"}}};
    tables.grupost = {{{"ABREV", "1A"}, {"CLAVE", "G1"}, {"CLAVECURSO", "C1"}}};
    tables.aulat = {{{"ABREV", "AU1"}, {"DEPCENTRO", "R1"}}};
    tables.asignomt = {{{"COD", "DOCE"}, {"CODTAREA", "156"}}};
    tables.asigt = {{{"CASIG", "MAT"}, {"CGRUP", "1A"}, {"CLAVE", "M1"}}};
    tables.diashorast = {{{"DIHO", "11"}, {"DIA", "1"}, {"CODDIHO", "T1"}}};
    tables.soluc = {
        lesson("ANA", "MAT", "1A", "AU1", "DOCE", "1", "1"),    // 1: everything found
        lesson("ANA", "FIS", "9Z", "AU9", "XXXX", "2", "7"),    // 2: nothing found
        lesson("ANA", "MAT", "1A", "", "", "1", "1"),           // 3: no room, no task: not misses
        lesson("PEPE", "MAT", "1A", "AU1", "DOCE", "1", "1"),   // 4: a teacher PROFT lacks
        lesson("PEPE", "MAT", "1A", "AU1", "DOCE", "0", "1"),   // 5: no day: in no result anyway
        lesson("ANA", "MAT", "1A", "AU1", "DOCE", "1", "1.5"),  // 6: placed in no slot
        lesson("ANA", "MAT", "1A", "AU1", "DOCE", "0.4", "1"),  // 7: a day, and a wrong one
    };
    writeWorkTables(work, tables);
    Findings report;
    importer::runImport(dir / "doc.xml", work, &report);
    std::vector<std::string> lines;
    for (const auto& finding : report.list()) lines.push_back(formatLine(finding));
    EXPECT_EQ(
        lines,
        (std::vector<std::string>{
            "AVISO SOLUC registro 2: la actividad 'XXXX' no está en ASIGNOMT: X_ACTIVIDAD lleva el "
            "código tal cual",
            "AVISO SOLUC registro 2: el grupo '9Z' no está en GRUPOST: X_UNIDAD queda vacío",
            "AVISO SOLUC registro 2: la materia 'FIS' del grupo '9Z' no está en ASIGT ni en "
            "ASIGNOMT2: "
            "X_MATERIAOMC queda vacío",
            "AVISO SOLUC registro 2: el tramo '27' (día 2, hora 7) no está en DIASHORAST: "
            "N_DIASEMANA y "
            "X_TRAMO quedan vacíos",
            "AVISO SOLUC registro 2: el aula 'AU9' no está en AULAT: X_DEPCENTRO queda vacío",
            "AVISO SOLUC registro 6: la hora '1.5' no es un número entero: N_DIASEMANA y X_TRAMO "
            "quedan vacíos",
            "AVISO SOLUC registro 7: el día '0.4' no es un número entero: N_DIASEMANA y X_TRAMO "
            "quedan vacíos",
            "NOTA PROFT registro 2: el profesor 'LUIS' no tiene lecciones",
            "AVISO SOLUC registro 4: el profesor 'PEPE' no está en PROFT: la lección no aparece en "
            "el "
            "resultado",
        }));

    // Without a report the run is the same and says nothing.
    EXPECT_EQ(importer::runImport(dir / "doc.xml", work).lessons, 5u);
}

// What the tables' files say: records past SOLUC's count (read as the header declares, said
// once on the notice and in the report), deletion flags neither blank nor '*' (read as live).
TEST(ImportReport, RecordsPastTheCountAndUnusualDeletionFlags) {
    TempDir dir;
    const auto work = dir / "HTEMP";
    std::filesystem::create_directory(work);
    writeFile(dir / "doc.xml", "<SERVICIO><SALIDAS/></SERVICIO>");
    WorkTables tables;
    tables.proft = {{{"ABREV", "ANA"}, {"X_EMPLEADO", "1"}}};
    tables.diashorast = {{{"DIHO", "11"}, {"DIA", "1"}, {"CODDIHO", "T1"}}};
    tables.soluc = {lesson("ANA", "", "", "", "", "1", "1"),
                    lesson("ANA", "", "", "", "", "1", "1"),
                    lesson("ANA", "", "", "", "", "1", "1")};
    writeWorkTables(work, tables);
    const auto soluc = data::tableFile(work, WorkTable::Soluc);
    std::string bytes = readFile(soluc);
    bytes[4] = 2;  // the count says 2 of the 3 records
    const std::size_t header =
        static_cast<unsigned char>(bytes[8]) + 256u * static_cast<unsigned char>(bytes[9]);
    bytes[header] = 'x';  // the first record's deletion flag
    writeFile(soluc, bytes);

    Findings report;
    importer::ImportOptions options;
    options.report = &report;
    std::vector<std::string> notices;
    options.notice = [&](const std::string& notice) { notices.push_back(notice); };
    EXPECT_EQ(importer::runImport(dir / "doc.xml", work, options).lessons, 2u);
    const std::string problem =
        "la cabecera declara 2 registros, pero el archivo tiene 3 completos: se leen solo los 2 "
        "declarados (el programa que la escribió no actualizó la cuenta)";
    EXPECT_EQ(notices, std::vector<std::string>{soluc.string() + ": " + problem});
    std::vector<std::string> lines;
    for (const auto& finding : report.list()) lines.push_back(formatLine(finding));
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "AVISO SOLUC: " + problem,
                         "AVISO SOLUC registro 1: la marca de borrado 'x' no es ni un blanco ni "
                         "'*': el registro se lee como no borrado"}));
}

// A SOLUC in DOS code page 850 whose header names no code page reads as Windows-1252: its codes
// with Ñ or º find nothing. Said once, with what to do; the lessons stay reported.
TEST(ImportReport, ACodePage850SolucWithoutItsMarkIsNamed) {
    TempDir dir;
    const auto work = dir / "HTEMP";
    std::filesystem::create_directory(work);
    writeFile(dir / "doc.xml", "<SERVICIO><SALIDAS/></SERVICIO>");
    // The codes as the work tables hold them (Windows-1252) and as SOLUC holds them (code
    // page 850: Ñ is 0xA5, º is 0xA7).
    const std::string teacher = std::string("NU\xD1") + "E";
    const std::string teacherDos = std::string("NU\xA5") + "E";
    const std::string group = std::string("1\xBA") + "A";
    const std::string groupDos = std::string("1\xA7") + "A";
    const std::string subject = std::string("CA\xD1");
    const std::string subjectDos = std::string("CA\xA5");
    WorkTables tables;
    tables.proft = {{{"ABREV", teacher}, {"X_EMPLEADO", "1"}},
                    {{"ABREV", "ANA"}, {"X_EMPLEADO", "2"}}};
    tables.grupost = {{{"ABREV", group}, {"CLAVE", "G1"}, {"CLAVECURSO", "C1"}},
                      {{"ABREV", "1A"}, {"CLAVE", "G2"}, {"CLAVECURSO", "C1"}}};
    tables.asigt = {{{"CASIG", subject}, {"CGRUP", "1A"}, {"CLAVE", "M1"}}};
    tables.diashorast = {{{"DIHO", "11"}, {"DIA", "1"}, {"CODDIHO", "T1"}}};
    tables.soluc = {
        lesson(teacherDos, "", "", "", "", "1", "1"),
        lesson("ANA", "", groupDos, "", "", "1", "1"),
        lesson("ANA", subjectDos, "1A", "", "", "1", "1"),
        lesson("ANA", "", "", "", "", "1", "1"),
        lesson(teacherDos, "", "", "", "", "0", "1"),  // no day: no lesson
    };
    writeWorkTables(work, tables);
    const auto soluc = data::tableFile(work, WorkTable::Soluc);

    auto run = [&](unsigned char driver) {
        std::string bytes = readFile(soluc);
        bytes[29] = static_cast<char>(driver);
        writeFile(soluc, bytes);
        Findings report;
        importer::ImportOptions options;
        options.report = &report;
        std::vector<std::string> notices;
        options.notice = [&](const std::string& notice) { notices.push_back(notice); };
        importer::runImport(dir / "doc.xml", work, options);
        std::vector<std::string> lines;
        for (const auto& finding : report.list()) lines.push_back(formatLine(finding));
        return std::make_pair(notices, lines);
    };

    const auto [notices, lines] = run(0x00);
    const std::string hint =
        "SOLUC parece estar en la página de códigos 850 sin marcarlo; se ha leído como "
        "Windows-1252 y 3 lecciones con códigos como '" +
        text::cp1252ToUtf8(teacherDos) +
        "' no encuentran su registro, que sí encontrarían leídas en la página 850. Haga que el "
        "programa de horarios guarde SOLUC en Windows-1252 o con su página de códigos marcada "
        "en la cabecera, y vuelva a importar";
    EXPECT_EQ(notices, std::vector<std::string>{hint});
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "AVISO SOLUC: " + hint), 1);
    // The lessons are still reported one by one.
    EXPECT_EQ(lines.size(), 5u) << ::testing::PrintToString(lines);

    // Marked as code page 850, the same table reads right and nothing is said.
    const auto [marked, clean] = run(0x02);
    EXPECT_TRUE(marked.empty());
    EXPECT_TRUE(clean.empty()) << ::testing::PrintToString(clean);
}

}  // namespace
}  // namespace thq::test

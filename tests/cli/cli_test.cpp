// The transhoralis command as a user runs it.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include "test_support.hpp"

namespace thq::test {
namespace {

// Tests that import copy this document into their temporary folder first, because the result is
// written beside the document and must not land in the source tree.
const std::string kSample = (sourceDir() / "samples" / "ies-sierra-de-la-vega.xml").string();

// Prepends the built binary's path to `args`, so tests pass only the command and its options;
// `env` is handed to runProcess as given.
ProcessResult transhoralis(const std::vector<std::string>& args,
                           const std::map<std::string, std::string>& env = {}) {
    std::vector<std::string> argv = {(binDir() / "transhoralis").string()};
    argv.insert(argv.end(), args.begin(), args.end());
    return runProcess(argv, env);
}

// Pins the exit codes a script can rely on: 0 for help, 2 for any usage error with the "Uso:" text
// on stderr, and 3 for a document that does not exist.
TEST(Cli, UsageAndExitCodes) {
    TempDir dir;
    const auto help = transhoralis({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("transhoralis export"), std::string::npos);

    // Usage errors: no command, an unknown command, no document, -w with no value, an unknown
    // option, and two documents where one is expected.
    for (const auto& args : std::vector<std::vector<std::string>>{{},
                                                                  {"exportar"},
                                                                  {"export"},
                                                                  {"export", "-w"},
                                                                  {"export", "--bogus", "a.xml"},
                                                                  {"export", "a", "b"}}) {
        const auto result = transhoralis(args);
        // The empty argument list has no args[0], so the trace message falls back to an empty
        // string.
        EXPECT_EQ(result.exitCode, 2) << (args.empty() ? "" : args[0]);
        EXPECT_NE(result.err.find("Uso:"), std::string::npos);
    }

    // A missing document gives exit 3 and exactly this line on stderr for both commands, with
    // nothing on stdout, before any work folder is touched.
    for (const char* command : {"export", "import"}) {
        const auto missing =
            transhoralis({command, "-w", dir.path().string(), (dir / "no.xml").string()});
        EXPECT_EQ(missing.exitCode, 3);
        EXPECT_EQ(missing.err, "No existe archivo\n");
        EXPECT_EQ(missing.out, "");
    }
}

// The version comes from project() in CMakeLists.txt, the place a release changes it.
TEST(Cli, VersionIsTheProjectsVersion) {
    // The regex captures the dotted version that follows the project name in project(). The output
    // must then match it exactly, so a change in one place and not the other fails here.
    const std::string lists = readFile(sourceDir() / "CMakeLists.txt");
    std::smatch match;
    ASSERT_TRUE(std::regex_search(lists, match,
                                  std::regex(R"(project\(TransHoralisQuelva VERSION ([0-9.]+))")));
    // The long and short options must print the same single line to stdout and nothing to stderr.
    for (const char* option : {"--version", "-V"}) {
        const auto result = transhoralis({option});
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(result.out, "transhoralis (TransHoralisQuelva) " + match[1].str() + "\n");
        EXPECT_EQ(result.err, "");
    }
}

TEST(Cli, ErrorsGoToStderrAsTheErrorBoxShowsThem) {
    TempDir dir;
    // The one MATERIAS row has 90.5 as its minutes, which is not an integer, so the export must
    // stop on it.
    writeFile(dir / "malo.xml",
              "<SERVICIO><SALIDAS><listasal seq='MATERIAS'><listasal><salida>M</salida>"
              "<salida>n</salida><salida>C</salida><salida>K</salida><salida>90.5</salida>"
              "</listasal></listasal><listasal seq='CURSOS'><listasal><salida>K</salida>"
              "<salida/></listasal></listasal><listasal seq='GRUPOS'><listasal><salida>G</salida>"
              "<salida>1A</salida><salida>K</salida></listasal></listasal></SALIDAS></SERVICIO>");
    const auto result =
        transhoralis({"export", "-w", dir.path().string(), (dir / "malo.xml").string()});
    EXPECT_EQ(result.exitCode, 1);
    // Only the first line of stderr is compared; further lines, such as the location line that
    // ExportErrorsSayWhere checks, may follow.
    EXPECT_EQ(result.err.substr(0, result.err.find('\n')), "'90.5' no es un valor entero válido.");
    EXPECT_EQ(result.out, "");
    // Nothing was written: the run failed before the tables replaced anything.
    EXPECT_EQ(snapshotFolder(dir.path()).size(), 1u);
}

// With no -w, the HTEMP variable names the work folder, and the tables must appear there.
TEST(Cli, WorkFolderFromTheEnvironment) {
    TempDir dir;
    const auto result = transhoralis({"export", kSample}, {{"HTEMP", dir.path().string()}});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "Proceso finalizado\n");
    EXPECT_TRUE(std::filesystem::exists(dir / "ASIGT.DBF"));
}

// Every table of the sample school's export, read by dbfread, equals what `dump` shows.
TEST(Cli, ExportedTablesReadTheSameInAnIndependentReader) {
    TH_REQUIRE_PYTHON_READERS();
    TempDir dir;
    ASSERT_EQ(transhoralis({"export", "-w", dir.path().string(), kSample}).exitCode, 0);
    // The script converts each dbfread value to the text dump prints: None becomes empty, booleans
    // T or F, whole floats lose their decimals (3.0 becomes "3"), other floats use repr, and
    // strings lose their trailing padding. It then compares the header row and every record with
    // dump's CSV and prints the record count. Decoding is strict cp1252, so any byte outside that
    // code page fails the comparison.
    const std::string compare = R"(
import csv, io, sys, dbfread
path, dump = sys.argv[1], sys.argv[2]
def text(v):
    if v is None: return ''
    if isinstance(v, bool): return 'T' if v else 'F'
    if isinstance(v, float): return str(int(v)) if v == int(v) else repr(v)
    return str(v).rstrip(' ')
table = dbfread.DBF(path, encoding='cp1252', char_decode_errors='strict')
rows = [[f.name for f in table.fields]] + [[text(r[f.name]) for f in table.fields] for r in table]
shown = list(csv.reader(io.StringIO(dump, newline='')))
if rows != shown:
    print('dbfread:', rows[:3], '\ndump:', shown[:3]); sys.exit(1)
print(len(rows) - 1)
)";
    for (const char* table :
         {"ASIGNOMT", "ASIGNOMT2", "PROFT", "AULAT", "CURSOST", "GRUPOST", "ASIGT", "DIASHORAST"}) {
        const auto dump = transhoralis({"dump", "-w", dir.path().string(), table});
        ASSERT_EQ(dump.exitCode, 0) << dump.err;
        // The dump output is passed to the script as a command-line argument, not on stdin.
        const auto check =
            runPython(compare, {(dir / (std::string(table) + ".DBF")).string(), dump.out});
        EXPECT_EQ(check.exitCode, 0) << table << "\n" << check.out << check.err;
        // An empty stdout is read as 0 so that std::stoi does not throw; the assertion also
        // requires that every table of the sample has at least one record.
        EXPECT_GT(std::stoi(check.out.empty() ? "0" : check.out), 0) << table;
    }
}

// Tables of other programs: texts and memos in their own code page, binary numbers, Visual
// FoxPro's bookkeeping field left out, and a type that cannot be shown refused before any
// output.
TEST(Cli, DumpShowsTablesOfOtherProgramsAsTheyHoldThem) {
    TH_REQUIRE_PYTHON_READERS();
    TempDir dir;
    // Three tables are built with the dbf library. PROFT is dBase III in cp850 with a memo field.
    // VFP holds a binary double, a currency, an integer and a nullable numeric. OLE holds a
    // general (OLE) field, which dump cannot show.
    const auto written = runPython(R"(
import sys, dbf
t = dbf.Table(sys.argv[1] + '/PROFT.DBF', 'ABREV C(4); NOMBRE C(20); NOTA M', dbf_type='db3',
              codepage='cp850')
t.open(dbf.READ_WRITE)
t.append(('NUÑE', 'José Ángel Núñez', 'Jefe de departamento, «lengua»'))
t.append(('MUÑO', 'Ana Belén Muñoz', ''))
t.close()
t = dbf.Table(sys.argv[1] + '/VFP.DBF', 'ABREV C(4); H B; P Y; N I; X N(3,0) NULL',
              dbf_type='vfp', codepage='cp1252')
t.open(dbf.READ_WRITE)
t.append(('A', 2.5, 10.25, -7, 1))
t.close()
t = dbf.Table(sys.argv[1] + '/OLE.DBF', 'ABREV C(4); FOTO G', dbf_type='vfp', codepage='cp1252')
t.open(dbf.READ_WRITE)
t.append(('A', b'ole'))
t.close()
)",
                                   {dir.path().string()});
    ASSERT_EQ(written.exitCode, 0) << written.err;

    // PROFT is named as a table in the work folder, so dump resolves it to PROFT.DBF there.
    const auto proft = transhoralis({"dump", "-w", dir.path().string(), "PROFT"});
    ASSERT_EQ(proft.exitCode, 0) << proft.err;
    // dbfread finds the code page from the table's header on its own.
    const auto independent = runPython(R"(
import csv, io, sys, dbfread
table = dbfread.DBF(sys.argv[1])
out = io.StringIO(newline='')
writer = csv.writer(out, lineterminator='\r\n')
writer.writerow(table.field_names)
for record in table:
    writer.writerow([record[name] or '' for name in table.field_names])
sys.stdout.write(out.getvalue())
)",
                                       {(dir / "PROFT.DBF").string()});
    ASSERT_EQ(independent.exitCode, 0) << independent.err;
    // Exact equality means dump decoded both the cp850 texts and the memo, and quoted the memo
    // because it holds a comma.
    EXPECT_EQ(proft.out, independent.out);
    EXPECT_NE(proft.out.find("NUÑE,José Ángel Núñez,\"Jefe de departamento, «lengua»\""),
              std::string::npos)
        << proft.out;

    // The table is named by path with no -w. The nullable column makes Visual FoxPro add a
    // bookkeeping field, yet the expected header lists only the five declared fields. The binary
    // values read 2.5, 10.25 and -7.
    const auto vfp = transhoralis({"dump", (dir / "VFP.DBF").string()});
    ASSERT_EQ(vfp.exitCode, 0) << vfp.err;
    EXPECT_EQ(vfp.out, "ABREV,H,P,N,X\r\nA,2.5,10.25,-7,1\r\n");

    // The G field is refused with exit 1 and an empty stdout: not even the header row is written
    // before the refusal.
    const auto ole = transhoralis({"dump", (dir / "OLE.DBF").string()});
    EXPECT_EQ(ole.exitCode, 1);
    EXPECT_EQ(ole.out, "");
    EXPECT_EQ(ole.err, (dir / "OLE.DBF").string() +
                           ": el campo «FOTO» es de tipo G (objeto OLE), que no se puede leer.\n");
}

// A work folder that is a file is named as what it is.
TEST(Cli, AWorkFolderThatIsAFileIsNamedAsSuch) {
    // The "work folder" is a regular file. Export, import and dump must each stop with exit 1 and
    // the same message naming it, whatever the document holds.
    TempDir dir;
    writeFile(dir / "archivo", "x");
    writeFile(dir / "doc.xml", "<SERVICIO><SALIDAS/></SERVICIO>");
    const std::string file = (dir / "archivo").string();
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"export", "-w", file, (dir / "doc.xml").string()},
          std::vector<std::string>{"import", "-w", file, (dir / "doc.xml").string()},
          std::vector<std::string>{"dump", "-w", file, "PROFT"}}) {
        const auto result = transhoralis(args);
        EXPECT_EQ(result.exitCode, 1) << args[0];
        EXPECT_EQ(result.err, file +
                                  ": es un archivo, no una carpeta: la carpeta de trabajo tiene "
                                  "que ser una carpeta.\n")
            << args[0];
    }
}

// The folder is empty, and the error must name the file it looked for, with its .DBF ending, not
// just the table.
TEST(Cli, DumpNamesAMissingTable) {
    TempDir dir;
    const auto result = transhoralis({"dump", "-w", dir.path().string(), "PROFT"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("PROFT.DBF"), std::string::npos) << result.err;
}

// The demo program run on the exported work folder is what lets the import finish with exit 0. The
// result is named "ResultadoHoralis" plus the document's file name and sits in the document's
// folder.
TEST(Cli, ImportWritesTheResultBesideTheDocument) {
    TempDir dir;
    std::filesystem::create_directory(dir / "HTEMP");
    const auto document = dir / "horario.xml";
    std::filesystem::copy_file(kSample, document);
    const std::string work = (dir / "HTEMP").string();
    ASSERT_EQ(transhoralis({"export", "-w", work, document.string()}).exitCode, 0);
    const auto demo = runProcess({(binDir() / "horalia-demo-soluc").string(), "-w", work});
    ASSERT_EQ(demo.exitCode, 0) << demo.err;
    const auto result = transhoralis({"import", "--work-folder", work, document.string()});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "Proceso finalizado\n");
    EXPECT_TRUE(std::filesystem::exists(dir / "ResultadoHoralishorario.xml"));
}

// Check's exit code is 4 when there are warnings, 0 when there are only notes or nothing, and 1
// when there are errors. The folder snapshot shows check writes nothing, even with -w on an empty
// folder.
TEST(Cli, CheckListsEveryProblemWithoutTouchingTheWorkFolder) {
    TempDir dir;
    const auto before = snapshotFolder(dir.path());
    // The work folder given here holds no tables, so the output below is what check finds in the
    // document alone.
    const auto sample = transhoralis({"check", "-w", dir.path().string(), kSample});
    EXPECT_EQ(sample.exitCode, 4) << sample.err;
    // Only what deserves a look is listed: codes whose short form another section holds. The
    // ordinary facts (a subject listed once per course, two codes that begin alike in one
    // section) are one line per kind that counts them, the counts last.
    EXPECT_EQ(
        sample.out,
        "AVISO TAREAS fila 2: código GUAR guardado como GUA1, GUAR ya es de MATERIAS fila 29\n"
        "AVISO TAREAS fila 3: código BIBLIO guardado como BIB1, BIBL ya es de MATERIAS fila "
        "30\n"
        "AVISO TAREAS fila 5: el código largo TUT ya es de MATERIAS fila 31: la fila no entra "
        "en ASIGNOMT\n"
        "NOTA MATERIAS: código largo que ya es de otra fila, la fila no entra en ASIGNOMT "
        "(una materia que se da en varios cursos): 12 filas (la lista, con --verbose o "
        "--format csv)\n"
        "NOTA MATERIAS, PROFESORES, AULAS, GRUPOS: código guardado como otro, porque su "
        "forma corta ya es de otra fila: 12 filas (MATERIAS 4; PROFESORES 2; AULAS 3; "
        "GRUPOS 3; la lista, con --verbose o --format csv)\n"
        "0 errores, 3 avisos, 24 notas\n");
    EXPECT_EQ(snapshotFolder(dir.path()), before);

    // With --verbose the 24 notes are listed one per line: 3 warnings, 24 notes and the count line
    // make 28 lines.
    const auto verbose = transhoralis({"check", "--verbose", kSample});
    EXPECT_EQ(verbose.exitCode, 4);
    EXPECT_NE(verbose.out.find("NOTA MATERIAS fila 5: el código largo LCL ya es de fila 1: la fila "
                               "no entra en ASIGNOMT\nNOTA MATERIAS fila 6: "),
              std::string::npos)
        << verbose.out;
    EXPECT_EQ(std::count(verbose.out.begin(), verbose.out.end(), '\n'), 28);

    // CSV starts with its header and CRLF, and the warnings come before the notes, so the first
    // record is the TAREAS row 2 warning.
    const auto csv = transhoralis({"check", "--format", "csv", kSample});
    EXPECT_EQ(csv.exitCode, 4);
    EXPECT_EQ(csv.out.rfind("severidad,sección,fila,texto\r\nAVISO,TAREAS,2,", 0), 0u) << csv.out;
    EXPECT_NE(csv.out.find("\r\nNOTA,MATERIAS,5,el código largo LCL ya es de fila 1"),
              std::string::npos);

    // Information alone: the check ends as for a clean document.
    writeFile(dir / "cursos.xml",
              "<SERVICIO><SALIDAS><listasal seq='MATERIAS'>"
              "<listasal><salida>M1</salida><salida>Mat</salida><salida>MATES</salida>"
              "<salida>C1</salida><salida>60</salida></listasal>"
              "<listasal><salida>M2</salida><salida>Mat</salida><salida>MATES</salida>"
              "<salida>C2</salida><salida>60</salida></listasal></listasal>"
              "<listasal seq='CURSOS'>"
              "<listasal><salida>C1</salida><salida/><salida/><salida>ESO</salida>"
              "<salida>1</salida></listasal>"
              "<listasal><salida>C2</salida><salida/><salida/><salida>ESO</salida>"
              "<salida>2</salida></listasal></listasal>"
              "<listasal seq='GRUPOS'>"
              "<listasal><salida>G1</salida><salida>1A</salida><salida>C1</salida></listasal>"
              "<listasal><salida>G2</salida><salida>2A</salida><salida>C2</salida></listasal>"
              "</listasal></SALIDAS></SERVICIO>");
    // Two courses sharing the long code MATES give one note and no warning, so exit is 0. Skipping
    // the first line leaves only the count line.
    const auto facts = transhoralis({"check", (dir / "cursos.xml").string()});
    EXPECT_EQ(facts.exitCode, 0) << facts.out;
    EXPECT_EQ(facts.out.substr(facts.out.find('\n') + 1), "0 errores, 0 avisos, 1 nota\n");

    // A document with no sections has no findings; the count line then leaves out notes
    // altogether.
    writeFile(dir / "bien.xml", "<SERVICIO><SALIDAS/></SERVICIO>");
    const auto clean = transhoralis({"check", (dir / "bien.xml").string()});
    EXPECT_EQ(clean.exitCode, 0);
    EXPECT_EQ(clean.out, "0 errores, 0 avisos\n");

    // The INTERVALOS row has no FIN dato, which is read as the empty value '' and reported as a
    // non-integer error, so the exit code is 1.
    writeFile(dir / "malo.xml",
              "<SERVICIO><SALIDAS><listasal seq='INTERVALOS'><listasal>"
              "<salida dato='ORDEN'>1</salida><salida dato='INICIO'>8:00</salida>"
              "</listasal></listasal></SALIDAS></SERVICIO>");
    const auto bad = transhoralis({"check", (dir / "malo.xml").string()});
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_EQ(
        bad.out,
        "ERROR INTERVALOS fila 1: dato FIN: '' no es un valor entero válido\n1 error, 0 avisos\n");
}

// The first line quotes the part of the value that failed; the second gives the section, row and
// dato with the whole value, here '08:00:00'.
TEST(Cli, ExportErrorsSayWhere) {
    TempDir dir;
    writeFile(dir / "malo.xml",
              "<SERVICIO><SALIDAS><listasal seq='INTERVALOS'><listasal>"
              "<salida dato='ORDEN'>1</salida><salida dato='INICIO'>08:00:00</salida>"
              "<salida dato='FIN'>9:00</salida></listasal></listasal></SALIDAS></SERVICIO>");
    const auto result =
        transhoralis({"export", "-w", dir.path().string(), (dir / "malo.xml").string()});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(
        result.err,
        "'00:00' no es un valor entero válido.\nINTERVALOS, fila 1, dato INICIO: '08:00:00'\n");
}

// The report goes to its own file beside the document.
TEST(Cli, ImportReportFile) {
    TempDir dir;
    std::filesystem::create_directory(dir / "HTEMP");
    const auto document = dir / "horario.xml";
    std::filesystem::copy_file(kSample, document);
    const std::string work = (dir / "HTEMP").string();
    ASSERT_EQ(transhoralis({"export", "-w", work, document.string()}).exitCode, 0);
    ASSERT_EQ(runProcess({(binDir() / "horalia-demo-soluc").string(), "-w", work}).exitCode, 0);
    const auto result = transhoralis(
        {"import", "-w", work, "--report", (dir / "informe.txt").string(), document.string()});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    // rfind from size() - 2 skips the final newline, so the substring is the report's last line.
    const std::string report = readFile(dir / "informe.txt");
    // Every lesson of the demo timetable resolves; its one lesson without a day is no loss.
    EXPECT_EQ(report.substr(report.rfind('\n', report.size() - 2) + 1), "0 errores, 0 avisos\n")
        << report;
    // --report belongs only to import; given to export, it is a usage error.
    EXPECT_EQ(transhoralis({"export", "--report", "x", document.string()}).exitCode, 2);
}

// A teacher leaves after the timetable was made: the export names the code that moved, the
// import refuses the old solution and says how to go on; going on, the count of findings is
// said and --report lists them.
TEST(Cli, ImportRefusesASolutionOlderThanAnExportThatMovedCodes) {
    // The sequence: export, build a solution, drop a teacher, re-export.
    TempDir dir;
    std::filesystem::create_directory(dir / "HTEMP");
    const auto document = dir / "horario.xml";
    std::filesystem::copy_file(kSample, document);
    const std::string work = (dir / "HTEMP").string();
    ASSERT_EQ(transhoralis({"export", "-w", work, document.string()}).exitCode, 0);
    ASSERT_EQ(runProcess({(binDir() / "horalia-demo-soluc").string(), "-w", work}).exitCode, 0);
    std::string xml = readFile(document);
    // Removing teacher 1001 lets teacher 1002 take the short code GARC. The erase runs through the
    // row's closing "</listasal>", which is 11 characters long.
    const auto row = xml.find("<listasal><salida>1001</salida>");
    ASSERT_NE(row, std::string::npos);
    xml.erase(row, xml.find("</listasal>", row) + 11 - row);
    writeFile(document, xml);

    // The re-export names both teachers and their keys on its first stderr line.
    const auto exported = transhoralis({"export", "-w", work, document.string()});
    EXPECT_EQ(exported.exitCode, 0);
    EXPECT_EQ(exported.err.substr(0, exported.err.find('\n')),
              "Aviso: profesor «Antonio Garcés Peña» (clave 1002): código GAR1 -> GARC, que era de "
              "«María José García López» (clave 1001)");

    // The solution predates the re-export that moved codes, so import stops with exit 1, tells the
    // user how to go on, and writes no result.
    const auto refused = transhoralis({"import", "-w", work, document.string()});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.out, "");
    EXPECT_NE(refused.err.find("SOLUC.DBF: la solución es anterior a la exportación del "),
              std::string::npos)
        << refused.err;
    EXPECT_NE(refused.err.find("\nEjecute de nuevo el programa de horarios"), std::string::npos);
    EXPECT_TRUE(refused.err.ends_with(
        "\nPara importar de todos modos, repita la orden con --import-anyway.\n"))
        << refused.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "ResultadoHoralishorario.xml"));

    // Forcing the import gives exit 0 and a single line on stderr that gives the number of
    // findings and points to --report.
    const auto anyway = transhoralis({"import", "-w", work, "--import-anyway", document.string()});
    EXPECT_EQ(anyway.exitCode, 0) << anyway.err;
    EXPECT_EQ(anyway.out, "Proceso finalizado\n");
    EXPECT_EQ(anyway.err.rfind("Aviso: la importación ha encontrado ", 0), 0u) << anyway.err;
    EXPECT_NE(anyway.err.find("--report ARCHIVO"), std::string::npos) << anyway.err;
    EXPECT_EQ(std::count(anyway.err.begin(), anyway.err.end(), '\n'), 1);

    // With --report the findings go into the file, which starts with the SOLUC warning, and stderr
    // stays empty.
    const auto reported = transhoralis({"import", "-w", work, "--import-anyway", "--report",
                                        (dir / "informe.txt").string(), document.string()});
    EXPECT_EQ(reported.exitCode, 0) << reported.err;
    EXPECT_EQ(reported.err, "");
    const std::string report = readFile(dir / "informe.txt");
    EXPECT_EQ(report.rfind("AVISO SOLUC: ", 0), 0u) << report;
    EXPECT_NE(report.find("SOLUC.DBF: la solución es anterior"), std::string::npos) << report;
    EXPECT_NE(transhoralis({"--help"}).out.find("--import-anyway"), std::string::npos);
}

// A teacher leaves: check -w names the code a plain export would move and the choice;
// export --keep-codes moves nothing, so the solution made before imports without a word.
TEST(Cli, KeepCodesKeepsTheSolutionMadeBefore) {
    TempDir dir;
    std::filesystem::create_directory(dir / "HTEMP");
    const auto document = dir / "horario.xml";
    std::filesystem::copy_file(kSample, document);
    const std::string work = (dir / "HTEMP").string();
    // The first export already keeps codes, so the demo solution is made against those codes.
    ASSERT_EQ(transhoralis({"export", "--keep-codes", "-w", work, document.string()}).exitCode, 0);
    ASSERT_EQ(runProcess({(binDir() / "horalia-demo-soluc").string(), "-w", work}).exitCode, 0);
    std::string xml = readFile(document);
    const auto row = xml.find("<listasal><salida>1001</salida>");
    ASSERT_NE(row, std::string::npos);
    xml.erase(row, xml.find("</listasal>", row) + 11 - row);
    writeFile(document, xml);

    // Check with -w compares the codes it would assign with the tables already in the folder. It
    // names the code that would move and suggests --keep-codes, which gives exit 4.
    const auto checked = transhoralis({"check", "-w", work, document.string()});
    EXPECT_EQ(checked.exitCode, 4);
    EXPECT_NE(checked.out.find("AVISO códigos: profesor «Antonio Garcés Peña» (clave 1002): "
                               "código GAR1 -> GARC, que era de «María José García López» "
                               "(clave 1001)\nAVISO códigos: 1 código cambiaría respecto a las "
                               "tablas de la carpeta de trabajo; export --keep-codes los "
                               "conserva\n"),
              std::string::npos)
        << checked.out;

    // Options may come in any order; --keep-codes after -w works the same.
    const auto kept = transhoralis({"export", "-w", work, "--keep-codes", document.string()});
    EXPECT_EQ(kept.exitCode, 0);
    EXPECT_EQ(kept.err, "");
    // With codes kept, GARC must not appear in PROFT.
    EXPECT_EQ(transhoralis({"dump", "-w", work, "PROFT"}).out.find("GARC"), std::string::npos);
    const auto imported = transhoralis(
        {"import", "-w", work, "--report", (dir / "informe.txt").string(), document.string()});
    EXPECT_EQ(imported.exitCode, 0) << imported.err;
    EXPECT_EQ(imported.out, "Proceso finalizado\n");
    // Only the lessons of the teacher who left are reported, as those of any teacher PROFT
    // lacks.
    EXPECT_EQ(readFile(dir / "informe.txt").find("anterior a la exportación"), std::string::npos);

    // --keep-codes belongs only to export; given to import, it is a usage error.
    EXPECT_EQ(transhoralis({"import", "--keep-codes", document.string()}).exitCode, 2);
    EXPECT_NE(transhoralis({"--help"}).out.find("--keep-codes"), std::string::npos);
}

TEST(Cli, DocumentSizeLimitCanBeRaised) {
    TempDir dir;
    std::string big = readFile(kSample);
    // About 2 MiB of spaces go in a comment after the first line, which keeps the XML declaration
    // first. The limit of 1 refuses the file and 3 accepts it.
    big.insert(big.find('\n') + 1, "<!--" + std::string(2u << 20, ' ') + "-->\n");
    writeFile(dir / "grande.xml", big);
    const auto refused = transhoralis({"export", "-w", dir.path().string(), "--max-document-size",
                                       "1", (dir / "grande.xml").string()});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.err.find("--max-document-size"), std::string::npos) << refused.err;
    // The refused export must leave no table behind.
    EXPECT_FALSE(std::filesystem::exists(dir / "PROFT.DBF"));
    const auto raised = transhoralis({"export", "-w", dir.path().string(), "--max-document-size",
                                      "3", (dir / "grande.xml").string()});
    EXPECT_EQ(raised.exitCode, 0) << raised.err;
    // A limit of 0 is rejected as a usage error, exit 2, before anything is read.
    EXPECT_EQ(transhoralis({"check", "--max-document-size", "0", kSample}).exitCode, 2);
}

}  // namespace
}  // namespace thq::test

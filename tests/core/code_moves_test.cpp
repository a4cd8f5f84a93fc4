// Codes that change hands between exports: the export names every key whose code moves, leaves
// its note, and the import refuses a solution made with the earlier tables (or, asked to go
// on, says so in its report); tables of another school are refused too.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "data/error.hpp"
#include "data/findings.hpp"
#include "data/xml_document.hpp"
#include "demo_soluc/demo_solution.hpp"
#include "export/code_changes.hpp"
#include "export/code_note.hpp"
#include "export/export_run.hpp"
#include "export_fixture.hpp"
#include "import/import_run.hpp"

namespace thq::test {
namespace {

namespace fs = std::filesystem;

// A small school: its rows by section, so that an event changes a few of them.
struct School {
    std::vector<Row> teachers = {{"1001", "f", "García Ruiz, Ana", "GARCIA"},
                                 {"1002", "f", "Garcés Paz, Luis", "GARCES"},
                                 {"1003", "f", "Garrido Sol, Eva", "GARRIDO"},
                                 {"1004", "f", "López Gil, Juan", "LOPEZ"}};
    std::vector<Row> rooms = {
        {"A1", "Aula 1", "AULA1"}, {"A2", "Aula 2", "AULA2"}, {"LAB", "Laboratorio", "LABO"}};
    std::vector<Row> courses = {{"C1", "", "", "ESO", "1º"}, {"C4", "", "", "ESO", "4º"}};
    std::vector<Row> groups = {
        {"G1A", "1ESOA", "C1"}, {"G1B", "1ESOB", "C1"}, {"G4A", "4ESOA", "C4"}};
    std::vector<Row> subjects = {{"M1", "Matemáticas", "MATE", "C1", "240"},
                                 {"L1", "Lengua", "LENG", "C1", "180"},
                                 {"M41", "Mat. académicas", "MATEAC", "C4", "240"},
                                 {"M42", "Mat. aplicadas", "MATEAP", "C4", "240"}};

    bool earlyInterval = false;  // an interval before the first, at 7:00

    std::string xml() const {
        std::vector<Row> intervals;
        for (int hour = earlyInterval ? 0 : 1; hour <= 6; ++hour) {
            const std::string h = std::to_string(hour);
            intervals.push_back({dato("CODIGO_QUELVA", "T" + h), dato("NOMBRE", h),
                                 dato("INICIO", std::to_string(7 + hour) + ":00"),
                                 dato("FIN", std::to_string(7 + hour) + ":55"),
                                 dato("ORDEN", std::to_string(earlyInterval ? hour + 1 : hour))});
        }
        return schoolXml({{"CURSOS", courses},
                          {"GRUPOS", groups},
                          {"PROFESORES", teachers},
                          {"AULAS", rooms},
                          {"MATERIAS", subjects},
                          {"TAREAS", {{"156", "Docencia", "DOCE"}}},
                          {"INTERVALOS", intervals}});
    }
};

class CodeMoves : public ::testing::Test {
protected:
    CodeMoves() { fs::create_directory(work_); }

    // Exports the school; the "Aviso:" lines it gives.
    std::vector<std::string> exportSchool(const School& school) {
        writeFile(document_, school.xml());
        std::vector<std::string> notices;
        exporter::ExportOptions options;
        options.notice = [&](const std::string& notice) { notices.push_back(notice); };
        EXPECT_EQ(exporter::runExport(document_, work_, options),
                  exporter::ExportOutcome::Completed);
        return notices;
    }

    // Imports into the school's document: nothing when it completes, else the refusal.
    std::optional<Error> import(bool anyway = false, Findings* findings = nullptr) {
        importer::ImportOptions options;
        options.report = findings;
        options.importAnyway = anyway;
        try {
            EXPECT_EQ(importer::runImport(document_, work_, options).outcome,
                      importer::ImportOutcome::Completed);
            return std::nullopt;
        } catch (const Error& error) {
            return error;
        }
    }

    // X_MATERIAOMC, X_UNIDAD and X_DEPCENTRO of every lesson, by teacher key.
    std::multiset<std::string> lessons() const {
        const auto doc = data::XmlDocument::load(dir_ / "ResultadoHoralisschool.xml");
        std::multiset<std::string> all;
        for (const auto& block : doc.selectNodes("/SERVICIO/SALIDAS/listasal")) {
            std::string teacher;
            for (const auto& item : block.childElements("salida")) {
                if (item.attribute("dato") == "X_EMPLEADO") teacher = item.text();
            }
            for (const auto& entry : block.childElements("listasal")) {
                std::string line = teacher;
                for (const auto& item : entry.childElements("salida")) {
                    const auto name = item.attribute("dato").value_or("");
                    if (name == "X_MATERIAOMC" || name == "X_UNIDAD" || name == "X_DEPCENTRO") {
                        // Appended in place: GCC 12's -Wrestrict misreads " " + text.
                        line += ' ';
                        line += item.text();
                    }
                }
                all.insert(line);
            }
        }
        return all;
    }

    TempDir dir_;
    fs::path work_ = dir_ / "HTEMP";
    fs::path document_ = dir_ / "school.xml";
};

const std::string kCount =
    " respecto a las tablas anteriores: una solución SOLUC hecha con ellas ya no vale; ejecute "
    "de nuevo el programa de horarios antes de importar";

struct Event {
    const char* what;
    void (*change)(School&);
    std::vector<std::string> notices;
};

const std::vector<Event>& events() {
    static const std::vector<Event> all = {
        {"a teacher joins among the Garcías",
         [](School& s) {
             s.teachers.insert(s.teachers.begin() + 1,
                               {"1005", "f", "García Sanz, Rita", "GARCIAS"});
         },
         {"profesor «Garcés Paz, Luis» (clave 1002): código GAR1 -> GAR2",
          "profesor «García Sanz, Rita» (clave 1005), nuevo: código GAR1, que era de «Garcés Paz, "
          "Luis» (clave 1002)",
          "2 códigos cambian" + kCount}},
        {"a teacher leaves",
         [](School& s) { s.teachers.erase(s.teachers.begin()); },
         {"profesor «Garcés Paz, Luis» (clave 1002): código GAR1 -> GARC, que era de «García "
          "Ruiz, Ana» (clave 1001)",
          "1 código cambia" + kCount}},
        {"a group is split, the new one listed first",
         [](School& s) {
             s.groups.insert(s.groups.begin(), {"G1X", "1ESOX", "C1"});
         },
         {"grupo «ESO 1º A» (clave G1A): código 1ESO -> 1ES1, que era de «ESO 1º B» (clave G1B)",
          "grupo «ESO 1º B» (clave G1B): código 1ES1 -> 1ES2",
          "grupo «ESO 1º X» (clave G1X), nuevo: código 1ESO, que era de «ESO 1º A» (clave G1A)",
          "3 códigos cambian" + kCount}},
        {"an interval comes before the first: every slot of the day moves one hour along",
         [](School& s) { s.earlyInterval = true; },
         {}},
        {"a room is renamed",
         [](School& s) {
             s.rooms[0] = {"A1", "Aula 1", "BIBLIO"};
         },
         {"aula «Aula 1» (clave A1): código AULA -> BIBL",
          "aula «Aula 2» (clave A2): código AU1 -> AULA, que era de «Aula 1» (clave A1)",
          "2 códigos cambian" + kCount}},
    };
    return all;
}

TEST_F(CodeMoves, EachReexportEventIsNamedAndTheOldSolutionRefused) {
    for (const auto& event : events()) {
        SCOPED_TRACE(event.what);
        fs::remove_all(work_);
        fs::create_directory(work_);
        School school;
        EXPECT_TRUE(exportSchool(school).empty());
        demo::writeDemoSolution(work_);
        EXPECT_FALSE(import()) << "a solution of the tables in the folder";

        // The same document again: nothing said, nothing refused.
        EXPECT_TRUE(exportSchool(school).empty());
        EXPECT_FALSE(import());

        const std::string earlierResult = readFile(dir_ / "ResultadoHoralisschool.xml");
        event.change(school);
        const auto notices = exportSchool(school);
        if (event.notices.empty()) {  // too many to list: the first and the count
            ASSERT_FALSE(notices.empty());
            EXPECT_EQ(notices.front(),
                      "tramo «0» (clave T0, día 1), nuevo: código 11, que era de "
                      "«1» (clave T1, día 1)");
            EXPECT_EQ(notices.back(),
                      std::to_string(notices.size() - 1) + " códigos cambian" + kCount);
        } else {
            EXPECT_EQ(notices, event.notices);
        }
        const auto refused = import();
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->kind(), ErrorKind::Mismatch);
        EXPECT_NE(std::string(refused->what())
                      .find("SOLUC.DBF: la solución es anterior a la "
                            "exportación del "),
                  std::string::npos)
            << refused->what();
        EXPECT_NE(std::string(refused->what()).find("usan códigos que ahora son de otro"),
                  std::string::npos)
            << refused->what();
        EXPECT_EQ(readFile(dir_ / "ResultadoHoralisschool.xml"), earlierResult);
        // Exporting it once more does not make the old solution new.
        EXPECT_TRUE(exportSchool(school).empty());
        EXPECT_TRUE(import());

        // Going on: the result, with the refusal in the report.
        Findings findings;
        EXPECT_FALSE(import(true, &findings));
        EXPECT_TRUE(
            std::any_of(findings.list().begin(), findings.list().end(), [](const Finding& finding) {
                return finding.section == "SOLUC" &&
                       finding.text.find("se importa de todos modos") != std::string::npos;
            }));

        // The timetable program run again on the new tables: accepted.
        demo::writeDemoSolution(work_);
        EXPECT_FALSE(import());
    }
}

// The earlier document exported again puts the earlier codes back: the solution made with
// them is accepted again.
TEST_F(CodeMoves, ExportingTheEarlierDocumentAgainAcceptsTheOldSolution) {
    School school;
    exportSchool(school);
    demo::writeDemoSolution(work_);
    import();
    const auto before = lessons();
    School joined = school;
    events()[0].change(joined);
    EXPECT_FALSE(exportSchool(joined).empty());
    EXPECT_TRUE(import());
    EXPECT_FALSE(exportSchool(school).empty());  // the codes move back
    EXPECT_FALSE(import());
    EXPECT_EQ(lessons(), before);
}

// Another school's document exported into the folder by mistake: one line instead of one per
// key; the import with the right document refuses the tables, which are not its own.
TEST_F(CodeMoves, AnotherSchoolsTablesAreSaidInOneLineAndRefused) {
    School school;
    exportSchool(school);
    demo::writeDemoSolution(work_);
    School other;
    for (auto* rows : {&other.teachers, &other.rooms, &other.groups, &other.subjects}) {
        for (auto& row : *rows) row[0] = Value("X" + row[0].text);
    }
    for (auto& row : other.subjects) row[2] = Value("X" + row[2].text);
    const auto notices = exportSchool(other);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].rfind("las tablas que había en la carpeta de trabajo comparten solo 1 "
                               "de sus 15 claves con este documento",
                               0),
              0u)
        << notices[0];
    writeFile(document_, school.xml());
    const auto refused = import();
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->kind(), ErrorKind::Mismatch);
    EXPECT_NE(std::string(refused->what())
                  .find("PROFT.DBF: solo 0 de los 4 profesores del documento están en la tabla"),
              std::string::npos)
        << refused->what();
    Findings findings;
    EXPECT_FALSE(import(true, &findings));
    std::vector<std::string> sections;
    for (const auto& finding : findings.list()) sections.push_back(finding.section);
    EXPECT_NE(std::find(sections.begin(), sections.end(), "PROFT"), sections.end());
    EXPECT_NE(std::find(sections.begin(), sections.end(), "SOLUC"), sections.end());
}

// From a fresh folder, two subjects of one course whose long codes begin alike come back under
// their own keys.
TEST_F(CodeMoves, SubjectsWhoseLongCodesBeginAlikeComeBackUnderTheirOwnKeys) {
    exportSchool(School{});
    demo::writeDemoSolution(work_);
    ASSERT_FALSE(import());
    std::map<std::string, int> bySubject;
    for (const auto& lesson : lessons()) {
        for (const char* key : {" M41 ", " M42 "}) {
            if (lesson.find(key) != std::string::npos) ++bySubject[key];
        }
    }
    EXPECT_EQ(bySubject[" M41 "], 4);
    EXPECT_EQ(bySubject[" M42 "], 4);
}

// A copied folder keeps the refusal: the note knows the solution by its bytes, not its date.
TEST_F(CodeMoves, TheRefusalSurvivesACopyOfTheFolder) {
    School school;
    exportSchool(school);
    demo::writeDemoSolution(work_);
    events()[1].change(school);
    exportSchool(school);
    const fs::path copy = dir_ / "COPIA";
    fs::copy(work_, copy);
    const auto soluc = copy / "SOLUC.DBF";
    fs::last_write_time(soluc, fs::file_time_type::clock::now() + std::chrono::hours(1));
    work_ = copy;
    EXPECT_TRUE(import());
}

TEST(CodeNote, ReadsBackWhatItWrote) {
    TempDir dir;
    exporter::CodeNote note;
    note.exportedAt = "2026-12-13 10:40:00 UTC";
    note.solucFingerprint = "1234-00ff";
    note.base.of(exporter::CodeKind::Teacher)["1001 x%"] = {"GAR1", "", false};
    note.base.of(exporter::CodeKind::Subject)[""] = {"", "", false};
    note.moved[0] = {"GAR1", "A B"};
    exporter::writeCodeNote(dir.path(), note);
    const auto read = exporter::readCodeNote(dir.path());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->exportedAt, note.exportedAt);
    EXPECT_EQ(read->solucFingerprint, note.solucFingerprint);
    EXPECT_EQ(read->base.of(exporter::CodeKind::Teacher).at("1001 x%").code, "GAR1");
    EXPECT_EQ(read->base.of(exporter::CodeKind::Subject).count(""), 1u);
    EXPECT_EQ(read->moved[0], note.moved[0]);
    writeFile(exporter::codeNotePath(dir.path()), "transhoralis codes 1\nsoluc %\nend\n");
    try {
        exporter::readCodeNote(dir.path());
        ADD_FAILURE() << "a damaged note is refused";
    } catch (const Error& error) {
        EXPECT_EQ(error.kind(), ErrorKind::Mismatch);
    }
}

}  // namespace
}  // namespace thq::test

// Codes that change hands between exports: the export names every key whose code moves, leaves
// its note, and the import refuses a solution made with the earlier tables (or, asked to go
// on, says so in its report); tables of another school are refused too.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/error.hpp"
#include "base/findings.hpp"
#include "demo_soluc/demo_solution.hpp"
#include "export/export_run.hpp"
#include "export_fixture.hpp"
#include "import/import_run.hpp"
#include "memory_file_system.hpp"
#include "workfolder/code_changes.hpp"
#include "workfolder/code_note.hpp"
#include "workfolder/table_layouts.hpp"
#include "xml/xml_document.hpp"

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
    std::vector<std::string> exportSchool(const School& school,
                                          exporter::KeepCodes keep = exporter::KeepCodes::No) {
        writeFile(document_, school.xml());
        std::vector<std::string> notices;
        exporter::ExportOptions options;
        options.keepCodes = keep;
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
        demo::writeDemoSolution(disk(), work_);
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
        demo::writeDemoSolution(disk(), work_);
        EXPECT_FALSE(import());
    }
}

// The earlier document exported again puts the earlier codes back: the solution made with
// them is accepted again.
TEST_F(CodeMoves, ExportingTheEarlierDocumentAgainAcceptsTheOldSolution) {
    School school;
    exportSchool(school);
    demo::writeDemoSolution(disk(), work_);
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
    demo::writeDemoSolution(disk(), work_);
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
    demo::writeDemoSolution(disk(), work_);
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
    demo::writeDemoSolution(disk(), work_);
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
    MemoryFileSystem files;
    const std::filesystem::path folder = "HTEMP";
    files.addFolder(folder);
    exporter::CodeNote note;
    note.exportedAt = "2026-12-13 10:40:00 UTC";
    note.solucFingerprint = "1234-00ff";
    note.base.of(exporter::CodeKind::Teacher)["1001 x%"] = {"GAR1", "", false};
    note.base.of(exporter::CodeKind::Subject)[""] = {"", "", false};
    note.moved[0] = {"GAR1", "A B"};
    exporter::writeCodeNote(files, folder, note);
    const auto read = exporter::readCodeNote(files, folder);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->exportedAt, note.exportedAt);
    EXPECT_EQ(read->solucFingerprint, note.solucFingerprint);
    EXPECT_EQ(read->base.of(exporter::CodeKind::Teacher).at("1001 x%").code, "GAR1");
    EXPECT_EQ(read->base.of(exporter::CodeKind::Subject).count(""), 1u);
    EXPECT_EQ(read->moved[0], note.moved[0]);
    files.write(exporter::codeNotePath(folder), "transhoralis codes 1\nsoluc %\nend\n");
    try {
        exporter::readCodeNote(files, folder);
        ADD_FAILURE() << "a damaged note is refused";
    } catch (const Error& error) {
        EXPECT_EQ(error.kind(), ErrorKind::Mismatch);
    }
}

// Codes kept through a year of re-exports. Each case starts from September's tables and the
// solution made with them, then re-exports, keeping codes, after each step: no step is named
// as moving a code, the September solution imports without refusal and gives every lesson
// of every key still in the document as it gave it in September, a key keeps one code all
// along (a returning teacher gets hers back), and no code ever stands for a second key.
struct YearStep {
    void (*change)(School&);
    bool inCopiedFolder = false;  // the step runs in a copy of the folder, note included
};

struct YearCase {
    const char* what;
    std::vector<YearStep> steps;
};

void joinTwo(School& s) {
    s.teachers.insert(s.teachers.begin() + 1, {"1005", "f", "García Sanz, Rita", "GARCIAS"});
    s.teachers.insert(s.teachers.begin(), {"1006", "f", "Abad Río, Pedro", "ABAD"});
}
void firstLeaves(School& s) {
    s.teachers.erase(std::find_if(s.teachers.begin(), s.teachers.end(),
                                  [](const Row& row) { return row[0].text == "1001"; }));
}
void firstReturns(School& s) {
    s.teachers.insert(s.teachers.begin(), {"1001", "f", "García Ruiz, Ana", "GARCIA"});
}
void roomRenamed(School& s) { s.rooms[0] = {"A1", "Biblioteca", "BIBLIO"}; }
void groupSplit(School& s) { s.groups.insert(s.groups.begin(), {"G1X", "1ESOX", "C1"}); }
void courseOpened(School& s) {
    s.courses.insert(s.courses.begin(), {"C2", "", "", "ESO", "2º"});
    s.groups.insert(s.groups.begin(), {"G2A", "1ESOZ", "C2"});
    s.subjects.insert(s.subjects.begin(), {"F2", "Física", "MATEF", "C2", "120"});
    s.subjects.insert(s.subjects.begin(), {"M2", "Matemáticas", "MATE", "C2", "240"});
}
void longCodeRenamed(School& s) { s.subjects[0] = {"M1", "Matemáticas", "MATEM", "C1", "240"}; }
void reordered(School& s) {
    for (auto* rows : {&s.teachers, &s.rooms, &s.groups, &s.subjects, &s.courses}) {
        std::reverse(rows->begin(), rows->end());
    }
}

const std::vector<YearCase>& yearCases() {
    static const std::vector<YearCase> all = {
        {"two teachers join, one among the Garcías", {{joinTwo}}},
        {"a teacher leaves and returns, in a copy of the folder",
         {{firstLeaves}, {joinTwo}, {firstReturns, true}}},
        {"a room is renamed", {{roomRenamed}}},
        {"a group is split, the new one listed first", {{groupSplit}}},
        {"a course is opened mid-year", {{courseOpened}}},
        {"a subject's long code is renamed", {{longCodeRenamed}}},
        {"the same data in another order", {{reordered}}},
        {"all of it in one year",
         {{joinTwo},
          {firstLeaves},
          {roomRenamed},
          {groupSplit},
          {courseOpened},
          {reordered},
          {firstReturns}}},
    };
    return all;
}

// The keys a lesson line may name: those of the school's document.
std::set<std::string> keysOf(const School& school) {
    std::set<std::string> keys;
    for (const auto* rows : {&school.teachers, &school.rooms, &school.groups, &school.subjects}) {
        for (const auto& row : *rows) keys.insert(row[0].text);
    }
    return keys;
}

// The lessons whose teacher, subject, group and room are all keys of the school.
std::multiset<std::string> lessonsOfKeys(const std::multiset<std::string>& lessons,
                                         const std::set<std::string>& keys) {
    std::multiset<std::string> kept;
    for (const auto& line : lessons) {
        bool known = true;
        std::size_t start = 0;
        while (known) {
            const auto end = line.find(' ', start);
            known = keys.count(line.substr(start, end - start)) != 0;
            if (end == std::string::npos) break;
            start = end + 1;
        }
        if (known) kept.insert(line);
    }
    return kept;
}

TEST_F(CodeMoves, KeptCodesKeepTheSeptemberSolutionRightThroughTheYear) {
    using exporter::CodeKind;
    for (const auto& year : yearCases()) {
        SCOPED_TRACE(year.what);
        const fs::path start = dir_ / "HTEMP";
        for (const auto& entry : fs::directory_iterator(dir_.path())) fs::remove_all(entry);
        fs::create_directories(start);
        work_ = start;
        School school;
        exportSchool(school, exporter::KeepCodes::Yes);
        demo::writeDemoSolution(disk(), work_);
        ASSERT_FALSE(import());
        const auto september = lessons();
        ASSERT_GT(september.size(), 10u);

        // Every key's code, and every code's key, over the whole year.
        std::array<std::map<std::string, std::string>, exporter::kCodeKindCount> codeOfKey;
        std::array<std::map<std::string, std::string>, exporter::kCodeKindCount> keyOfCode;
        const auto record = [&] {
            const auto codes = exporter::readCodeSet(disk(), work_);
            for (const CodeKind kind : exporter::kCodeKinds) {
                if (kind == CodeKind::Slot) continue;
                const auto k = static_cast<std::size_t>(kind);
                std::set<std::string> now;
                for (const auto& [tableKey, held] : codes.of(kind)) {
                    // Subjects by long code; one renamed is still the same subject.
                    const std::string key =
                        kind == CodeKind::Subject && tableKey == "MATEM" ? "MATE" : tableKey;
                    EXPECT_FALSE(held.code.empty()) << key;
                    EXPECT_LE(held.code.size(), 4u) << key;
                    EXPECT_TRUE(now.insert(held.code).second) << "code " << held.code << " twice";
                    EXPECT_EQ(codeOfKey[k].try_emplace(key, held.code).first->second, held.code)
                        << "key " << key << " changed code";
                    EXPECT_EQ(keyOfCode[k].try_emplace(held.code, key).first->second, key)
                        << "code " << held.code << " given to a second key";
                }
            }
        };
        record();

        int step = 0;
        for (const auto& change : year.steps) {
            SCOPED_TRACE("step " + std::to_string(++step));
            if (change.inCopiedFolder) {
                const fs::path copy = dir_ / ("COPIA" + std::to_string(step));
                fs::copy(work_, copy, fs::copy_options::recursive);
                work_ = copy;
            }
            change.change(school);
            EXPECT_EQ(exportSchool(school, exporter::KeepCodes::Yes), std::vector<std::string>{});
            record();
            ASSERT_FALSE(import()) << "the September solution is refused";
            const auto keys = keysOf(school);
            EXPECT_EQ(lessonsOfKeys(lessons(), keys), lessonsOfKeys(september, keys));
        }
    }
}

// Keeping needs the same school's tables: in a folder without tables, or over another
// school's, a kept-codes export writes the very tables of a plain one (and says why it kept
// nothing over another school's).
TEST_F(CodeMoves, KeepingFallsBackToAPlainExportWithoutTheSchoolsTables) {
    School other;
    for (auto* rows : {&other.teachers, &other.rooms, &other.groups, &other.subjects}) {
        for (auto& row : *rows) row[0] = Value("X" + row[0].text);
    }
    for (auto& row : other.subjects) row[2] = Value("X" + row[2].text);
    std::reverse(other.teachers.begin(), other.teachers.end());
    const fs::path plainFolder = dir_ / "PLAIN";
    fs::create_directory(plainFolder);
    const auto tablesOf = [](const fs::path& folder) {
        std::vector<std::string> bytes;
        for (const auto table : data::exportTables()) {
            bytes.push_back(readFile(data::tableFile(folder, table)));
        }
        return bytes;
    };
    for (const bool fresh : {true, false}) {
        SCOPED_TRACE(fresh ? "a folder without tables" : "another school's tables");
        fs::remove_all(work_);
        fs::create_directory(work_);
        if (!fresh) {
            exportSchool(School{}, exporter::KeepCodes::Yes);
        }
        const auto notices = exportSchool(other, exporter::KeepCodes::Yes);
        if (fresh) {
            EXPECT_TRUE(notices.empty());
        } else {
            ASSERT_EQ(notices.size(), 2u);
            EXPECT_EQ(notices[0],
                      "no se conservan los códigos anteriores: las tablas que había en la "
                      "carpeta de trabajo comparten solo 1 de sus 15 claves con este documento "
                      "(son de otro centro o de otro curso); los códigos se dan como en una "
                      "exportación sin conservarlos");
            EXPECT_EQ(notices[1].rfind("las tablas que había en la carpeta de trabajo", 0), 0u);
        }
        const fs::path kept = work_;
        work_ = plainFolder;
        exportSchool(other);
        EXPECT_EQ(tablesOf(kept), tablesOf(plainFolder));
        work_ = kept;
    }
}

// Asked before it moves codes, an export counts a reserved code that a new key would take:
// "Sí" keeps it for the teacher who left, so the September solution still imports.
TEST_F(CodeMoves, AskingCountsAReservedCodeANewKeyWouldTake) {
    School school;
    exportSchool(school);
    demo::writeDemoSolution(disk(), work_);
    ASSERT_FALSE(import());
    const auto september = lessons();
    firstLeaves(school);
    EXPECT_TRUE(exportSchool(school, exporter::KeepCodes::Yes).empty());
    // Listed first, the newcomer would get GARC, the code of the teacher who left.
    school.teachers.insert(school.teachers.begin(), {"1005", "f", "García Sanz, Rita", "GARCIAS"});
    writeFile(document_, school.xml());
    std::vector<exporter::MovedCodes> asked;
    for (const bool keep : {true, false}) {
        SCOPED_TRACE(keep ? "Sí" : "No");
        exporter::ExportOptions options;
        options.keepCodes = exporter::KeepCodes::Ask;
        options.askKeepCodes = [&](const exporter::MovedCodes& moved) {
            asked.push_back(moved);
            return keep;
        };
        ASSERT_EQ(exporter::runExport(document_, work_, options),
                  exporter::ExportOutcome::Completed);
        ASSERT_EQ(asked.size(), keep ? 1u : 2u);
        EXPECT_EQ(asked.back().count, 1u);
        EXPECT_EQ(asked.back().kinds, "profesores");
        const auto teachers = exporter::readCodeSet(disk(), work_).of(exporter::CodeKind::Teacher);
        if (keep) {
            EXPECT_EQ(teachers.at("1005").code, "GAR2");
            ASSERT_FALSE(import());
            const auto keys = keysOf(school);
            EXPECT_EQ(lessonsOfKeys(lessons(), keys), lessonsOfKeys(september, keys));
        } else {
            EXPECT_EQ(teachers.at("1005").code, "GARC");
            EXPECT_TRUE(import()) << "the September solution gives her the lessons of another";
        }
    }
}

// The codes that stay reserved are read back from the note.
TEST(CodeNote, KeepsTheReservedCodes) {
    MemoryFileSystem files;
    exporter::CodeNote note;
    note.exportedAt = "2026-12-13 10:40:00 UTC";
    note.reserved.of(exporter::CodeKind::Teacher)["1001"] = {"GARC", "García Ruiz, Ana", false};
    note.reserved.of(exporter::CodeKind::Room)["A 1"] = {"AU%", "", false};
    exporter::writeCodeNote(files, ".", note);
    const auto read = exporter::readCodeNote(files, ".");
    ASSERT_TRUE(read);
    EXPECT_FALSE(read->anyMoved());
    EXPECT_EQ(read->reserved.of(exporter::CodeKind::Teacher).at("1001").code, "GARC");
    EXPECT_EQ(read->reserved.of(exporter::CodeKind::Teacher).at("1001").name, "García Ruiz, Ana");
    EXPECT_EQ(read->reserved.of(exporter::CodeKind::Room).at("A 1").code, "AU%");
}

}  // namespace
}  // namespace thq::test

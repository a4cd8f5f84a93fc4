// What the repair of a work folder removes, what it reports and leaves, and when it stops.
// (The kills that leave these states are walked in fault_walk_test.cpp.)
#include "workfolder/work_folder_repair.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/error.hpp"
#include "export/export_run.hpp"
#include "export_fixture.hpp"
#include "os/platform_file.hpp"
#include "test_support.hpp"

namespace thq::test {
namespace {

namespace fs = std::filesystem;
using Snapshot = std::map<std::string, std::string>;

// These two names are what plan() writes on its staging and backup lines, so a setup that creates
// folders by these names builds exactly the folders a journal from plan() points to.
constexpr const char* kStaging = ".transhoralis-export-123";
constexpr const char* kBackup = ".transhoralis-backup-456";

// The stop cases build their bad plans from this list: seven drops DIASHORAST, twice puts PROFT in
// DIASHORAST's place, and nine adds SOLUC.
const std::vector<std::string> kEight = {"ASIGNOMT", "ASIGNOMT2", "PROFT", "AULAT",
                                         "CURSOST",  "GRUPOST",   "ASIGT", "DIASHORAST"};

std::string plan(const std::vector<std::string>& tables = kEight) {
    std::string text = "transhoralis table swap 1\nstaging " + std::string(kStaging) + "\nbackup " +
                       std::string(kBackup) + "\n";
    for (const auto& table : tables) text += "table " + table + "\n";
    return text + "end\n";
}

// Each case leaves one state beside an unrelated TABLA.DBF, runs the repair, then compares the
// whole folder and the notices. In a snapshot, a folder appears as "name/" with empty content.
TEST(WorkFolderRepair, RemovesOnlyWhatItCanExplainAndReportsTheRest) {
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> setUp;
        Snapshot left;                      // what of ours stays (besides TABLA.DBF)
        std::vector<std::string> reported;  // the notices name these ("": the folder itself)
    };
    // Creates the folder and returns its path, so a setup can write a file into it in a single
    // expression.
    const auto folder = [](const fs::path& work, const std::string& name) {
        fs::create_directory(work / name);
        return work / name;
    };
    const std::vector<Case> cases = {
        {"a staging folder with tables that never took their place",
         [&](const fs::path& w) {
             // With no journal, a staging folder that holds only our table names is removed whole
             // and not reported.
             writeFile(folder(w, kStaging) / "ASIGT.DBF", "half");
             writeFile(w / kStaging / "PROFT.DBF", "new");
         },
         {},
         {}},
        {"an empty backup folder", [&](const fs::path& w) { folder(w, kBackup); }, {}, {}},
        {"a temporary file whose writer is gone",
         [](const fs::path& w) { writeFile(w / ".transhoralis-0123456789.tmp", "half"); },
         {},
         {}},
        {"a staging folder holding a file that is not ours",
         [&](const fs::path& w) {
             // One foreign file keeps the whole staging folder, our half-written ASIGT.DBF
             // included, but the notice names only the foreign file.
             writeFile(folder(w, kStaging) / "ASIGT.DBF", "half");
             writeFile(w / kStaging / "NOTAS.TXT", "mine");
         },
         {{std::string(kStaging) + "/", ""},
          {std::string(kStaging) + "/ASIGT.DBF", "half"},
          {std::string(kStaging) + "/NOTAS.TXT", "mine"}},
         {std::string(kStaging) + "/NOTAS.TXT"}},
        {"a backup holding old tables without a plan (an older version's)",
         [&](const fs::path& w) { writeFile(folder(w, kBackup) / "PROFT.DBF", "old"); },
         {{std::string(kBackup) + "/", ""}, {std::string(kBackup) + "/PROFT.DBF", "old"}},
         {kBackup}},
        {"a name of ours that no run leaves",
         [](const fs::path& w) { writeFile(w / ".transhoralis-otra-cosa", "?"); },
         {{".transhoralis-otra-cosa", "?"}},
         {".transhoralis-otra-cosa"}},
        {"files that are not ours at all",
         [](const fs::path& w) {
             writeFile(w / "SOLUC.DBF", "the timetable program's");
             writeFile(w / ".oculto", "someone's");
         },
         {{"SOLUC.DBF", "the timetable program's"}, {".oculto", "someone's"}},
         {}},
        {"a plan whose swap was undone, with a foreign file in its backup",
         [&](const fs::path& w) {
             // Staging still holds a new table and the backup holds no tables, so the swap reads
             // as undone. Staging and the journal go, the backup stays for its foreign file, and a
             // second notice names the work folder itself.
             writeFile(w / ".transhoralis-journal", plan());
             writeFile(folder(w, kStaging) / "PROFT.DBF", "new");
             writeFile(folder(w, kBackup) / "LEEME.TXT", "mine");
         },
         {{std::string(kBackup) + "/", ""}, {std::string(kBackup) + "/LEEME.TXT", "mine"}},
         {std::string(kBackup) + "/LEEME.TXT", ""}},
    };
    // Each case gets a fresh folder, and the snapshot must still hold TABLA.DBF unchanged, so the
    // repair never touches a file it cannot explain.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const fs::path work = dir / "HTEMP";
        fs::create_directory(work);
        writeFile(work / "TABLA.DBF", "kept");
        c.setUp(work);
        const auto notices = exporter::repairWorkFolder(work);
        Snapshot expected = c.left;
        expected["TABLA.DBF"] = "kept";
        EXPECT_EQ(snapshotFolder(work), expected);
        ASSERT_EQ(notices.size(), c.reported.size());
        // Notices are matched in the order of c.reported, so the order of the notices is part of
        // what is checked.
        for (std::size_t i = 0; i < notices.size(); ++i) {
            // Named with the platform's own separator, as the repair joins them.
            const fs::path named =
                c.reported[i].empty() ? work : work / fs::path(c.reported[i]).make_preferred();
            // rfind with a start position of 0 is a starts-with test: the notice must begin with
            // the displayed path and ": ".
            EXPECT_EQ(notices[i].rfind(platform::displayPath(named) + ": ", 0), 0u) << notices[i];
        }
    }
}

// Each bad plan or disturbed folder must raise an Error that names the problem and carries a
// detail, with the folder unchanged byte for byte. An export aimed at that folder must then stop
// with the same problem, still before it changes anything.
TEST(WorkFolderRepair, APlanItCannotFollowStopsTheRunAndNothingIsTouched) {
    struct Case {
        const char* what;
        std::string journal;
        std::string problem;
        // By default nothing is changed, so only the two backup cases disturb the folder after the
        // common setup.
        std::function<void(const fs::path&)> change = [](const fs::path&) {};
    };
    std::vector<std::string> seven = kEight;
    seven.pop_back();
    std::vector<std::string> twice = seven;
    twice.push_back("PROFT");
    std::vector<std::string> nine = kEight;
    nine.push_back("SOLUC");
    const std::vector<Case> cases = {
        {"cut short", plan().substr(0, 60), "está dañado"},
        {"a folder outside the work folder",
         "transhoralis table swap 1\nstaging ../fuera\nbackup .transhoralis-backup-1\n"
         "table PROFT\nend\n",
         "está dañado"},
        {"a table the export does not write", plan(nine), "está dañado"},
        // Whatever the plan leaves out, the repair could not say where it belongs.
        {"a table left out", plan(seven), "está dañado"},
        {"a table named twice instead of another", plan(twice), "está dañado"},
        // Every new table had been moved in, but one of them is gone since.
        {"a new table missing", plan(), "falta la tabla nueva"},
        // New tables still waiting, but the old ones are nowhere to be moved back from.
        {"the backup folder removed", plan(), "falta la carpeta con las tablas anteriores",
         [](const fs::path& w) {
             // A staging folder that still holds AULAT.DBF means new tables are waiting, so the
             // old ones would have to come back from a backup that is gone.
             fs::remove_all(w / kBackup);
             fs::create_directory(w / kStaging);
             writeFile(w / kStaging / "AULAT.DBF", "new");
         }},
        {"the backup folder renamed", plan(), "falta la carpeta con las tablas anteriores",
         [](const fs::path& w) {
             fs::rename(w / kBackup, w / "viejas");
             fs::create_directory(w / kStaging);
             writeFile(w / kStaging / "AULAT.DBF", "new");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const fs::path work = dir / "HTEMP";
        // Common state: PROFT has its new table in place and the old PROFT and AULAT are in the
        // backup. With no staging folder, a full plan() finds the other new tables missing.
        fs::create_directories(work / kBackup);
        writeFile(work / ".transhoralis-journal", c.journal);
        writeFile(work / "PROFT.DBF", "new");
        writeFile(work / kBackup / "PROFT.DBF", "old");
        writeFile(work / kBackup / "AULAT.DBF", "old");
        c.change(work);
        // Taken after c.change, so the comparison covers whatever the case added or removed.
        const Snapshot before = snapshotFolder(work);
        std::optional<Error> error;
        try {
            exporter::repairWorkFolder(work);
        } catch (const Error& e) {
            error = e;
        }
        ASSERT_TRUE(error.has_value());
        EXPECT_NE(std::string(error->what()).find(c.problem), std::string::npos) << error->what();
        EXPECT_FALSE(error->detail().empty());
        EXPECT_EQ(snapshotFolder(work), before);
        // The same stops an export there before it builds anything.
        writeFile(dir / "doc.xml", schoolXml({}));
        EXPECT_NE(errorOf([&] { exporter::runExport(dir / "doc.xml", work); }).find(c.problem),
                  std::string::npos);
        EXPECT_EQ(snapshotFolder(work), before);
    }
}

// What the notice says is what the folder holds afterwards, read back from the disk.
TEST(WorkFolderRepair, TheFolderHoldsWhatTheNoticeSays) {
    struct Case {
        const char* what;
        // Number of tables, counted from the start of kEight, whose new copy was already in the
        // work folder.
        std::size_t movedIn;  // new tables that had taken their place when the run was killed
        std::string notice;
        std::string content;  // of every table afterwards
    };
    const std::vector<Case> cases = {
        {"killed before the first new table came in", 0, "vuelve a tener las tablas anteriores",
         "old"},
        {"killed after three new tables came in", 3, "vuelve a tener las tablas anteriores", "old"},
        {"killed after the last new table came in", 8, "la carpeta tiene las tablas nuevas", "new"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const fs::path work = dir / "HTEMP";
        fs::create_directories(work / kStaging);
        fs::create_directories(work / kBackup);
        // Every table keeps its old copy in the backup. The first movedIn tables have their new
        // copy in the work folder and the rest in staging; with 3, that is ASIGNOMT, ASIGNOMT2 and
        // PROFT in place and five still in staging.
        for (std::size_t i = 0; i < kEight.size(); ++i) {
            const std::string file = kEight[i] + ".DBF";
            writeFile(work / kBackup / file, "old");
            writeFile((i < c.movedIn ? work : work / kStaging) / file, "new");
        }
        writeFile(work / ".transhoralis-journal", plan());
        // While any table is still in staging, the repair puts all eight old tables back. Only
        // with all eight moved in does it keep the new ones.
        const auto notices = exporter::repairWorkFolder(work);
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_NE(notices[0].find(c.notice), std::string::npos) << notices[0];
        // Only the eight tables remain: the staging folder, the backup and the journal are all
        // gone.
        Snapshot expected;
        for (const auto& table : kEight) expected[table + ".DBF"] = c.content;
        EXPECT_EQ(snapshotFolder(work), expected);
    }
}

TEST(WorkFolderRepair, WhileAnExportRunsItsLeftoversAreItsOwn) {
    TempDir dir;
    const fs::path work = dir / "HTEMP";
    fs::create_directories(work / kStaging);
    writeFile(work / kStaging / "PROFT.DBF", "being built");
    const Snapshot building = snapshotFolder(work);
    // The lock is held to the end of the test and stands for a running export. Without it, a
    // staging folder with no journal would be removed, as in the first test.
    platform::FolderLock exportRunning = disk().lockFolder(work);
    EXPECT_TRUE(exporter::repairWorkFolder(work).empty());
    EXPECT_EQ(snapshotFolder(work), building);
    // Once it is replacing the tables, a run that would read them stops instead.
    writeFile(work / ".transhoralis-journal", plan());
    const std::string error = errorOf([&] { exporter::repairWorkFolder(work); });
    EXPECT_NE(error.find("una exportación está sustituyendo ahora las tablas"), std::string::npos)
        << error;
    // The stop leaves the running export's staging folder in place.
    EXPECT_TRUE(fs::exists(work / kStaging / "PROFT.DBF"));
}

TEST(WorkFolderRepair, AFolderThatDoesNotExistHasNothingToRepair) {
    TempDir dir;
    EXPECT_TRUE(exporter::repairWorkFolder(dir / "no-existe").empty());
    // A missing folder gives no notices, and the repair does not create it.
    EXPECT_FALSE(fs::exists(dir / "no-existe"));
}

}  // namespace
}  // namespace thq::test

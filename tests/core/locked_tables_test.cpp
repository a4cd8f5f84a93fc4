// Tables held by another process: while a child process holds a work table, in any of the
// ways a program can, an export or an import ends with an error that names the table and says
// it is in use, and changes nothing. The import only reads: another reader does not stop it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/error.hpp"
#include "dbase/dbf_table.hpp"
#include "demo_soluc/demo_solution.hpp"
#include "export/export_run.hpp"
#include "export_fixture.hpp"
#include "import/import_run.hpp"
#include "test_support.hpp"
#include "workfolder/table_layouts.hpp"

namespace thq::test {
namespace {

namespace fs = std::filesystem;
using data::WorkTable;

// Each listed table is held in every way this platform offers, one hold at a time. After each
// refused export the folder must match the snapshot, and once every hold is let go an export
// completes.
TEST(LockedTables, AnExportStopsAtATableAnotherProcessHolds) {
    TempDir dir;
    const fs::path work = dir / "HTEMP";
    const fs::path document = dir / "school.xml";
    fs::create_directory(work);
    writeFile(document, schoolXml({{"PROFESORES", {{"1", "a", "Uno", "UNO"}}}}));
    exporter::runExport(document, work);
    // The extra PROFT.MDX becomes part of the snapshot, so a refused export must leave it too.
    writeFile(work / "PROFT.MDX", "index");
    const auto before = snapshotFolder(work);
    writeFile(document, readFile(sourceDir() / "samples" / "ies-sierra-de-la-vega.xml"));

    for (const auto table : {WorkTable::Asignomt, WorkTable::Proft, WorkTable::Grupost,
                             WorkTable::Asigt, WorkTable::Diashorast}) {
        const fs::path file = data::tableFile(work, table);
        for (const std::string& hold : holdsOfThisPlatform()) {
            SCOPED_TRACE(utf8(file.filename()) + " held by " + hold);
            std::string message;
            {
                // The holder lives only inside this block. Leaving the block lets the table go
                // before the next hold or the final export.
                HeldByAnotherProcess holder(file, hold);
                ASSERT_TRUE(holder.holds());
                message = errorOf([&] { exporter::runExport(document, work); });
            }
            // The message must name the table by its full path and say it is in use.
            EXPECT_NE(message.find(utf8(file) + ": está en uso"), std::string::npos) << message;
            EXPECT_EQ(snapshotFolder(work), before);
        }
    }
    // Once let go, the tables are free for the export.
    EXPECT_EQ(exporter::runExport(document, work), exporter::ExportOutcome::Completed);
    EXPECT_NE(snapshotFolder(work), before);
}

// Each listed table is held in every way this platform offers, one hold at a time. The work folder
// must stay unchanged under every hold, because the import only reads tables. Only a writer's hold
// stops the import.
TEST(LockedTables, AnImportStopsAtATableAnotherProcessWritesAndReadsBesideReaders) {
    TempDir dir;
    const fs::path work = dir / "HTEMP";
    const fs::path docs = dir / "quelva";
    const fs::path document = docs / "sierra.xml";
    // The import writes its result to this path. Seeding it with "earlier result" lets each run
    // show whether it wrote.
    const fs::path result = importer::resultPathFor(document);
    fs::create_directory(work);
    fs::create_directory(docs);
    writeFile(document, readFile(sourceDir() / "samples" / "ies-sierra-de-la-vega.xml"));
    exporter::runExport(document, work);
    // A demo solution is written into the work folder so the import has a solved timetable to read
    // back.
    demo::writeDemoSolution(disk(), work);
    writeFile(result, "earlier result");
    const auto tables = snapshotFolder(work);
    const auto documents = snapshotFolder(docs);
    const std::vector<std::string> readers = readerHoldsOfThisPlatform();

    for (const auto table : {WorkTable::Soluc, WorkTable::Grupost, WorkTable::Proft,
                             WorkTable::Asignomt2, WorkTable::Diashorast}) {
        const fs::path file = data::tableFile(work, table);
        for (const std::string& hold : holdsOfThisPlatform()) {
            SCOPED_TRACE(utf8(file.filename()) + " held by " + hold);
            std::string message;
            {
                HeldByAnotherProcess holder(file, hold);
                ASSERT_TRUE(holder.holds());
                message = errorOf([&] { importer::runImport(document, work); });
            }
            EXPECT_EQ(snapshotFolder(work), tables);
            // Under a reader's hold the import must succeed and rewrite the result. The result is
            // then reset so the next case can again detect a write, and the documents check is
            // skipped because that file did change.
            if (std::ranges::find(readers, hold) != readers.end()) {
                // A reader's lock: the import reads beside it.
                EXPECT_EQ(message, "");
                EXPECT_NE(readFile(result), "earlier result");
                writeFile(result, "earlier result");
                continue;
            }
            EXPECT_NE(message.find(utf8(file) + ": está en uso"), std::string::npos) << message;
            // Under a writer's hold the result file keeps "earlier result", like the rest of the
            // documents folder.
            EXPECT_EQ(snapshotFolder(docs), documents);
        }
    }
    EXPECT_EQ(importer::runImport(document, work).outcome, importer::ImportOutcome::Completed);
    EXPECT_NE(readFile(result), "earlier result");
}

}  // namespace
}  // namespace thq::test

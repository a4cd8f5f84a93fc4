// The platform file adapter: share modes, positioned reads and writes, atomic replacement.
#include "os/platform_file.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "base/error.hpp"
#include "memory_file_system.hpp"
#include "test_support.hpp"

namespace thq::platform {
namespace {

using test::disk;
using test::errorOf;
using test::readFile;
using test::snapshotFolder;
using test::TempDir;
using test::writeFile;

// The C library's error numbers (the output of a command, say) read as Spanish words on every
// platform, from the same table as the file adapter's own; a rare one keeps its number.
TEST(PlatformFile, LibraryErrorNumbersInSpanish) {
    // Each pair is an errno value and the words expected for it from the shared table.
    const std::vector<std::pair<int, std::string>> cases = {
        {ENOSPC, "no queda espacio en el disco"},
        {EACCES, "permiso denegado"},
        {EROFS, "el sistema de archivos es de solo lectura"},
        {EFBIG, "el archivo es demasiado grande"},
        {EIO, "error de entrada/salida"},
        {ENAMETOOLONG, "el nombre es demasiado largo"},
        {EMFILE, "hay demasiados archivos abiertos"},
    };
    for (const auto& [error, words] : cases) EXPECT_EQ(errnoText(error), words) << error;
    // Only the "(error N)" suffix is checked, because the system's own words for ECHILD differ
    // between platforms and languages.
    EXPECT_NE(errnoText(ECHILD).find("(error " + std::to_string(ECHILD) + ")"), std::string::npos);
}

TEST(PlatformFile, PositionedReadsAndWrites) {
    TempDir dir;
    auto path = dir / "DATA.BIN";
    File file = disk().create(path, ShareMode::Exclusive);
    file.writeAt(0, "hello world", 11);
    // This write overwrites bytes 6 to 11 in place, so the first 12 bytes become "hello WORLD!".
    file.writeAt(6, "WORLD!", 6);
    file.writeAt(20, "z", 1);  // past the end: the gap reads as zeros
    // The write of one byte at offset 20 extends the file to 20 + 1 = 21 bytes, leaving offsets 11
    // to 19 as zeros.
    EXPECT_EQ(file.size(), 21u);

    char buffer[32] = {};
    EXPECT_EQ(file.readAt(0, buffer, 12), 12u);
    EXPECT_EQ(std::string(buffer, 12), "hello WORLD!");
    // Asking for 10 bytes at offset 18 of a 21-byte file returns 21 - 18 = 3: two zeros from the
    // gap and the 'z'.
    EXPECT_EQ(file.readAt(18, buffer, 10), 3u);  // short only at the end of the file
    EXPECT_EQ(std::string(buffer, 3), std::string("\0\0z", 3));
    // Reading at an offset past the end returns 0 rather than throwing.
    EXPECT_EQ(file.readAt(100, buffer, 4), 0u);

    // Truncating to 5 keeps "hello"; the size is read back after the flush.
    file.truncate(5);
    file.flushToDisk();
    EXPECT_EQ(file.size(), 5u);
    file.close();
    EXPECT_FALSE(file.isOpen());
    EXPECT_EQ(readFile(path), "hello");

    File moved = disk().open(path, OpenIntent::ReadOnly, ShareMode::Shared);
    // The move hands the open handle over to target; the moved-from File reports itself closed.
    File target = std::move(moved);
    EXPECT_FALSE(moved.isOpen());
    EXPECT_TRUE(target.isOpen());
    EXPECT_EQ(target.size(), 5u);
}

TEST(PlatformFile, ShareModesConflictWithinOneProcess) {
    struct Case {
        ShareMode holder;
        ShareMode opener;
        bool conflicts;
    };
    // Of the four pairings, only two Shared opens may coexist; any Exclusive on either side
    // conflicts.
    const std::vector<Case> cases = {
        {ShareMode::Exclusive, ShareMode::Exclusive, true},
        {ShareMode::Exclusive, ShareMode::Shared, true},
        {ShareMode::Shared, ShareMode::Exclusive, true},
        {ShareMode::Shared, ShareMode::Shared, false},
    };
    TempDir dir;
    auto path = dir / "T.DBF";
    writeFile(path, "data");
    for (const auto& c : cases) {
        File holder = disk().open(path, OpenIntent::ReadWrite, c.holder);
        // errorOf gives an empty string when nothing throws, which is what the non-conflicting
        // case expects.
        std::string message = errorOf([&] { disk().open(path, OpenIntent::ReadWrite, c.opener); });
        EXPECT_EQ(message, c.conflicts ? path.string() + ": está en uso por otro programa" : "");
        // Creating (which empties the file) is refused the same way, leaving the data.
        std::string createMessage = errorOf([&] { disk().create(path, c.opener); });
        if (c.conflicts) {
            EXPECT_EQ(createMessage, path.string() + ": está en uso por otro programa");
            holder.close();
            EXPECT_EQ(readFile(path), "data");
            // The same open succeeds once the holder has closed.
            disk().open(path, OpenIntent::ReadWrite, c.opener);  // free once the holder closes
        }
        // The contents are rewritten every round, so each case starts from "data" whatever the
        // previous one did.
        writeFile(path, "data");
    }
}

TEST(PlatformFile, OpenAndCreateNameWhatIsMissing) {
    TempDir dir;
    std::filesystem::create_directory(dir / "SUB");
    struct Case {
        std::filesystem::path path;
        std::string problem;
    };
    // The three paths separate a missing file, a missing parent folder and a path that is a
    // folder, and each gets its own reason.
    const std::vector<Case> opens = {
        {dir / "NONE.DBF", "el archivo no existe"},
        {dir / "NOFOLDER" / "NONE.DBF", "la carpeta no existe"},
        {dir / "SUB", "es una carpeta, no un archivo"},
    };
    for (const auto& c : opens) {
        EXPECT_EQ(errorOf([&] { disk().open(c.path, OpenIntent::ReadOnly, ShareMode::Shared); }),
                  c.path.string() + ": " + c.problem);
    }
    EXPECT_EQ(errorOf([&] { disk().create(dir / "NOFOLDER" / "X.DBF", ShareMode::Exclusive); }),
              (dir / "NOFOLDER" / "X.DBF").string() + ": la carpeta no existe");
    EXPECT_EQ(errorOf([&] { disk().create(dir / "SUB", ShareMode::Exclusive); }),
              (dir / "SUB").string() + ": es una carpeta, no un archivo");
}

TEST(PlatformFile, FileQueries) {
    TempDir dir;
    writeFile(dir / "A.DBF", "x");
    std::filesystem::create_directory(dir / "SUB");
    EXPECT_TRUE(disk().fileExists(dir / "A.DBF"));
    EXPECT_FALSE(disk().isDirectory(dir / "A.DBF"));
    EXPECT_FALSE(disk().fileExists(dir / "SUB"));  // a folder is not a file
    EXPECT_TRUE(disk().isDirectory(dir / "SUB"));
    EXPECT_FALSE(disk().isDirectory(dir / "NONE"));

    // removeFileQuietly reports false instead of throwing, and it leaves folders in place; it
    // returns true only when it actually removed a file.
    EXPECT_FALSE(disk().removeFileQuietly(dir / "SUB"));
    EXPECT_TRUE(disk().isDirectory(dir / "SUB"));
    EXPECT_TRUE(disk().removeFileQuietly(dir / "A.DBF"));
    EXPECT_FALSE(disk().fileExists(dir / "A.DBF"));
    EXPECT_FALSE(disk().removeFileQuietly(dir / "A.DBF"));
}

TEST(PlatformFile, RenameReplacesAndNamesBothFilesOnFailure) {
    TempDir dir;
    writeFile(dir / "NEW", "new");
    writeFile(dir / "OLD", "old");
    // The rename overwrites the existing target, so OLD ends up holding NEW's contents.
    disk().renameReplacing(dir / "NEW", dir / "OLD");
    EXPECT_EQ(readFile(dir / "OLD"), "new");
    EXPECT_FALSE(disk().fileExists(dir / "NEW"));
    // Flushing the folder after the rename is expected to succeed without an error.
    disk().flushFolder(dir.path());

    // The reason in Spanish, as the system gives it ("no existe el archivo", "... o la
    // carpeta").
    std::string message = errorOf([&] { disk().renameReplacing(dir / "NEW", dir / "OLD"); });
    // The second rename fails because NEW was already moved away; the message names the source
    // first and then the target.
    EXPECT_EQ(message.rfind((dir / "NEW").string() + ": no se puede renombrar a " +
                                (dir / "OLD").string() + ": no existe el archivo",
                            0),
              0u)
        << message;
}

TEST(PlatformFile, AtomicWriteReplacesAndLeavesNoTemporary) {
    TempDir dir;
    auto target = dir / "RESULT.XML";
    writeFile(target, "earlier");
    // The content has an embedded NUL and is built with an explicit length of 11, so all 11 bytes
    // must be written, not just the part before the NUL.
    writeFileAtomically(disk(), target, std::string("new\0content", 11));
    EXPECT_EQ(readFile(target), std::string("new\0content", 11));
    // Only RESULT.XML remains in the folder.
    EXPECT_EQ(snapshotFolder(dir.path()).size(), 1u);  // no temporary file left

    // Empty content still produces a file, with zero bytes.
    writeFileAtomically(disk(), dir / "EMPTY", "");
    EXPECT_EQ(readFile(dir / "EMPTY"), "");
}

TEST(PlatformFile, FailedAtomicWriteLeavesTheEarlierFileAndNoTemporary) {
    TempDir dir;
    writeFile(dir / "KEEP.XML", "earlier");
    std::filesystem::create_directory(dir / "BUSY");
    writeFile(dir / "BUSY" / "inside", "x");
    struct Case {
        std::filesystem::path target;
        std::string problemStart;
    };
    std::vector<Case> cases = {
        {dir / "MISSING" / "OUT.XML", "la carpeta no existe"},
        {dir / "BUSY", "no se puede escribir: "},  // a folder cannot be replaced by a file
    };
    // The snapshot is taken once, and both failures are compared to it, so neither may leave a
    // temporary or touch KEEP.XML.
    const auto before = snapshotFolder(dir.path());
    for (const auto& c : cases) {
        std::string message = errorOf([&] { writeFileAtomically(disk(), c.target, "new"); });
        EXPECT_EQ(message.rfind(c.target.string() + ": " + c.problemStart, 0), 0u) << message;
        EXPECT_EQ(snapshotFolder(dir.path()), before);
    }
}

TEST(PlatformFile, StagedFilesReplaceNothingUntilCommitted) {
    TempDir dir;
    writeFile(dir / "RESULT.XML", "earlier result");
    // The longest name a folder entry may have: the temporary beside it must still fit.
    const std::string longName = std::string(251, 'r') + ".xml";
    {
        // A StagedFile given its content writes it to a temporary at once; the target name stays
        // untouched until commit.
        StagedFile report(disk(), dir / "INFORME.TXT", "report");
        StagedFile result(disk(), dir / longName, "result");
        StagedFile dropped(disk(), dir / "RESULT.XML", "never placed");
        // Written in pieces: each after the one before, nothing in place before the commit.
        StagedFile pieces(disk(), dir / "PIEZAS.XML");
        // The empty piece adds nothing, so the pieces join to "<r>texto</r>".
        for (const char* piece : {"<r>", "", "texto", "</r>"}) pieces.append(piece);
        StagedFile droppedPieces(disk(), dir / "RESULT.XML");
        droppedPieces.append("never placed either");
        const auto entries = disk().listFolder(dir.path());
        std::size_t temporaries = 0;
        for (const auto& entry : entries) {
            if (isTemporaryFileName(entry.name.string())) ++temporaries;
        }
        // Five staged files are open, so five temporaries exist, each recognised by its name.
        EXPECT_EQ(temporaries, 5u);
        EXPECT_EQ(readFile(dir / "RESULT.XML"), "earlier result");
        EXPECT_FALSE(disk().fileExists(dir / "INFORME.TXT"));
        EXPECT_FALSE(disk().fileExists(dir / "PIEZAS.XML"));
        report.commit();
        result.commit();
        // A second commit of the same staged file throws logic_error.
        EXPECT_THROW(result.commit(), std::logic_error);
        // finish closes the piece-by-piece writing; after it, append throws and commit places the
        // file.
        pieces.finish();
        EXPECT_THROW(pieces.append("late"), std::logic_error) << "finished: nothing more";
        pieces.commit();
    }
    // The two uncommitted RESULT.XML stagings are dropped at the end of the scope: the earlier
    // result survives and no temporary remains.
    EXPECT_EQ(snapshotFolder(dir.path()),
              (std::map<std::string, std::string>{{"INFORME.TXT", "report"},
                                                  {"PIEZAS.XML", "<r>texto</r>"},
                                                  {"RESULT.XML", "earlier result"},
                                                  {longName, "result"}}));
}

TEST(PlatformFile, OnlyTemporariesWhoseWriterIsGoneAreRemovedAsAbandoned) {
    TempDir dir;
    // This file has a temporary's name, but no writer holds it open.
    writeFile(dir / ".transhoralis-0123456789.tmp", "abandoned");
    EXPECT_TRUE(isTemporaryFileName(".transhoralis-0123456789.tmp"));
    // Names are rejected for a digit run one digit shorter, another extension, letters in place of
    // digits, or no digit part at all.
    for (const char* other : {".transhoralis-012345678.tmp", ".transhoralis-0123456789.txt",
                              ".transhoralis-ABCDEFGHIJ.tmp", ".transhoralis-journal"}) {
        EXPECT_FALSE(isTemporaryFileName(other)) << other;
    }
    // Returns true when it removed the file.
    EXPECT_TRUE(disk().removeAbandonedFile(dir / ".transhoralis-0123456789.tmp"));
    EXPECT_FALSE(disk().fileExists(dir / ".transhoralis-0123456789.tmp"));

    // underWay keeps its temporary held until the commit below.
    StagedFile underWay(disk(), dir / "OUT.XML", "bytes");
    writeFile(dir / "HELD.DBF", "a table in use");
    File held = disk().open(dir / "HELD.DBF", OpenIntent::ReadWrite, ShareMode::Exclusive);
    // No entry may be removed: the staged temporary is still held by its writer, and HELD.DBF is
    // held as well.
    for (const auto& entry : disk().listFolder(dir.path())) {
        EXPECT_FALSE(disk().removeAbandonedFile(dir.path() / entry.name)) << entry.name;
    }
    // A name that does not exist also returns false, not an error.
    EXPECT_FALSE(disk().removeAbandonedFile(dir / "NO-EXISTE"));
    EXPECT_EQ(disk().listFolder(dir.path()).size(), 2u);  // the staged result and the held table
    underWay.commit();
    EXPECT_EQ(readFile(dir / "OUT.XML"), "bytes");
}

// The in-memory file system of the unit tests holds files as the system does where the core
// relies on it: share modes, a staged file put in place only by its commit, a held temporary
// never taken for an abandoned one.
TEST(MemoryFileSystem, KeepsShareModesAndStagedFilesAsTheSystemDoes) {
    // An in-memory file system that takes the place of the disk, used here through the same calls
    // as the real adapter.
    test::MemoryFileSystem files;
    files.addFolder("/w");
    files.write("/w/A.DBF", "a");
    {
        File held = files.open("/w/A.DBF", OpenIntent::ReadWrite, ShareMode::Exclusive);
        // While the Exclusive holder is open, even a read-only Shared open is refused, with the
        // same message the disk gives.
        EXPECT_EQ(errorOf([&] { files.open("/w/A.DBF", OpenIntent::ReadOnly, ShareMode::Shared); }),
                  "/w/A.DBF: está en uso por otro programa");
    }
    // Once the holder's scope has ended, the file opens again; NoWriters accepts further readers
    // but refuses an opener that wants to write.
    File reader = files.open("/w/A.DBF", OpenIntent::ReadOnly, ShareMode::NoWriters);
    files.open("/w/A.DBF", OpenIntent::ReadOnly, ShareMode::Shared).close();
    EXPECT_NE(errorOf([&] { files.open("/w/A.DBF", OpenIntent::ReadWrite, ShareMode::Shared); }),
              "");
    reader.close();

    StagedFile staged(files, "/w/R.XML", "new");
    const auto entries = files.listFolder("/w");
    ASSERT_EQ(entries.size(), 2u);
    // The order of the listing is not assumed: whichever entry is not A.DBF must be the temporary.
    const auto temporary = entries[0].name == "A.DBF" ? entries[1].name : entries[0].name;
    EXPECT_TRUE(isTemporaryFileName(temporary.string()));
    // Its writer still holds it, so it is not treated as abandoned.
    EXPECT_FALSE(files.removeAbandonedFile("/w" / temporary)) << "held by its writer";
    EXPECT_FALSE(files.fileExists("/w/R.XML"));
    staged.commit();
    EXPECT_EQ(files.snapshot("/w"),
              (std::map<std::string, std::string>{{"A.DBF", "a"}, {"R.XML", "new"}}));
    // writeFileAtomically names a missing folder here with the same words as on the disk.
    EXPECT_EQ(errorOf([&] { writeFileAtomically(files, "/w/NO/R.XML", "x"); }),
              "/w/NO/R.XML: la carpeta no existe");
}

TEST(PlatformFile, TodayOnTheLocalClock) {
    // Only loose range checks are possible, because the actual date depends on when the test runs.
    CalendarDate today = localToday();
    EXPECT_GE(today.year, 2024);
    EXPECT_TRUE(today.month >= 1 && today.month <= 12);
    EXPECT_TRUE(today.day >= 1 && today.day <= 31);
}

}  // namespace
}  // namespace thq::platform

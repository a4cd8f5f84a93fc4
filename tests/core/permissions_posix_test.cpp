// The files a run writes get the permissions of any file the user saves: what the user's
// umask leaves of read and write for everyone (never execute).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "demo_soluc/demo_solution.hpp"
#include "export/export_run.hpp"
#include "import/import_run.hpp"
#include "test_support.hpp"
#include "workfolder/table_layouts.hpp"

namespace thq::test {
namespace {

namespace fs = std::filesystem;

// Sets the process umask for as long as the object lives and puts the earlier mask back when it is
// destroyed. Copying is deleted so that the earlier mask is restored exactly once.
class ScopedUmask {
public:
    // ::umask hands back the mask it replaces, and saved_ keeps that value for the destructor.
    explicit ScopedUmask(mode_t mask) : saved_(::umask(mask)) {}
    ~ScopedUmask() { ::umask(saved_); }
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;

private:
    mode_t saved_;
};

mode_t permissionsOf(const fs::path& path) {
    struct stat info {};
    // A failed stat gives 0, which matches none of the expected modes, so a missing file fails the
    // check instead of passing it.
    if (::stat(path.c_str(), &info) != 0) return 0;
    // Masking with 07777 drops the file-type bits and keeps only the permission bits and the
    // setuid, setgid and sticky bits.
    return info.st_mode & 07777;
}

TEST(ResultPermissions, FollowTheUmaskForTheTablesAndTheResult) {
    struct Case {
        mode_t umask;
        mode_t expected;
    };
    // Each expected mode is 0666 with the umask's bits removed. For example, umask 027 clears
    // group write and all of others, leaving 0640.
    for (const Case c : {Case{022, 0644}, Case{077, 0600}, Case{027, 0640}, Case{002, 0664}}) {
        // Prints the mask as "0" and two octal digits. For 027 (23 in decimal) that is 23/8%8 = 2
        // and 23%8 = 7, giving "027".
        SCOPED_TRACE("umask 0" + std::to_string(c.umask / 8 % 8) + std::to_string(c.umask % 8));
        TempDir dir;
        const fs::path work = dir / "HTEMP";
        const fs::path document = dir / "sierra.xml";
        const fs::path result = importer::resultPathFor(document);
        fs::create_directory(work);
        writeFile(document, readFile(sourceDir() / "samples" / "ies-sierra-de-la-vega.xml"));
        // Earlier files with other permissions: the new ones do not inherit them.
        writeFile(work / "PROFT.DBF", "old");
        writeFile(result, "earlier result");
        // The earlier files get modes that include execute bits, so any inheritance of them would
        // show in the new files' modes.
        fs::permissions(work / "PROFT.DBF", fs::perms::owner_all | fs::perms::others_all);
        fs::permissions(result, fs::perms::owner_all | fs::perms::group_all);

        // The mask is set only after the setup files are written, so it governs just the files
        // that the export and the import create.
        ScopedUmask umask(c.umask);
        ASSERT_EQ(exporter::runExport(document, work), exporter::ExportOutcome::Completed);
        for (const auto table : data::exportTables()) {
            EXPECT_EQ(permissionsOf(data::tableFile(work, table)), c.expected)
                << data::tableFile(work, table);
        }
        demo::writeDemoSolution(disk(), work);
        ASSERT_EQ(importer::runImport(document, work).outcome, importer::ImportOutcome::Completed);
        EXPECT_EQ(permissionsOf(result), c.expected);
    }
}

}  // namespace
}  // namespace thq::test

// The POSIX file adapter's own rules: permissions from the user's umask, case-sensitive
// names, write permission, the default work folder under $HOME.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "base/error.hpp"
#include "os/platform_file.hpp"
#include "test_support.hpp"

namespace thq::platform {
namespace {

using test::disk;
using test::errorOf;
using test::readFile;
using test::snapshotFolder;
using test::TempDir;
using test::writeFile;

// Sets the umask for the scope of the object.
class ScopedUmask {
public:
    // The constructor installs the new mask and keeps the one umask returns, so the destructor
    // puts the caller's mask back even when an expectation inside the scope fails.
    explicit ScopedUmask(mode_t mask) : saved_(::umask(mask)) {}
    ~ScopedUmask() { ::umask(saved_); }

private:
    // The mask that was in force before this object was built.
    mode_t saved_;
};

// Keeps only the permission and special bits (st_mode & 07777), dropping the file-type bits; a
// failed stat gives 0, so a missing file shows up as a failed comparison instead of an exception.
mode_t permissionsOf(const std::filesystem::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return 0;
    return info.st_mode & 07777;
}

TEST(PlatformFilePosix, CreatedFilesFollowTheUmask) {
    TempDir dir;
    // Each mask gets its own file, named from the decimal value of the octal mask: 022, 027 and
    // 077 give F18, F23 and F63.
    for (mode_t mask : {022, 027, 077}) {
        ScopedUmask umask(mask);
        auto path = dir / ("F" + std::to_string(mask));
        disk().create(path, ShareMode::Shared);
        // For mask 027, 0666 & ~027 = 0640: the owner reads and writes, the group only reads, and
        // others get nothing.
        EXPECT_EQ(permissionsOf(path), 0666 & ~mask);
    }
}

TEST(PlatformFilePosix, AtomicWriteTakesTheUmaskNotTheEarlierFilesPermissions) {
    TempDir dir;
    ScopedUmask umask(022);
    auto target = dir / "RESULT.XML";
    writeFile(target, "earlier");
    ::chmod(target.c_str(), 0600);
    // The earlier file is owner-only (0600) on purpose, so the check below can tell copied bits
    // apart from bits newly derived from the umask.
    writeFileAtomically(disk(), target, "new");
    EXPECT_EQ(readFile(target), "new");
    // 0666 & ~022 = 0644, so the result is a newly created file rather than the earlier one
    // rewritten in place.
    EXPECT_EQ(permissionsOf(target), 0644u);
}

TEST(PlatformFilePosix, NamesAreNotFolded) {
    TempDir dir;
    writeFile(dir / "A.DBF", "x");
    // The name differs from the written file only in case, and the POSIX adapter treats it as
    // another name.
    EXPECT_FALSE(disk().fileExists(dir / "a.dbf"));
}

TEST(PlatformFilePosix, AtomicWriteIntoAFolderWithoutWritePermission) {
    // The superuser ignores folder permission bits, so the write would succeed and the test would
    // prove nothing.
    if (::geteuid() == 0) GTEST_SKIP() << "permissions do not stop the superuser";
    TempDir dir;
    std::filesystem::create_directory(dir / "LOCKED");
    writeFile(dir / "LOCKED" / "OUT.XML", "earlier");
    ::chmod((dir / "LOCKED").c_str(), 0555);
    const auto before = snapshotFolder(dir.path());
    const std::string message =
        errorOf([&] { writeFileAtomically(disk(), dir / "LOCKED" / "OUT.XML", "new"); });
    ::chmod((dir / "LOCKED").c_str(), 0755);
    // rfind(prefix, 0) == 0 only tests that the message starts with the path and the action; the
    // reason that follows is left open.
    EXPECT_EQ(message.rfind((dir / "LOCKED" / "OUT.XML").string() + ": no se puede escribir: ", 0),
              0u)
        << message;
    // The folder looks exactly as it did before the failed write: the earlier OUT.XML is intact
    // and nothing is left behind.
    EXPECT_EQ(snapshotFolder(dir.path()), before);
}

TEST(PlatformFilePosix, FolderListingsNeverFollowLinks) {
    TempDir dir;
    std::filesystem::create_directory(dir / "sub");
    writeFile(dir / "file", "x");
    // The link points to a folder, yet the listing reports it as not a folder, so entries are
    // judged by the link itself and not by its target.
    std::filesystem::create_directory_symlink(dir / "sub", dir / "link");
    std::map<std::string, bool> seen;
    for (const auto& entry : disk().listFolder(dir.path())) seen[entry.name.string()] = entry.isFolder;
    EXPECT_EQ(seen, (std::map<std::string, bool>{{"file", false}, {"link", false}, {"sub", true}}));
    EXPECT_EQ(errorOf([&] { disk().listFolder(dir / "no"); }),
              (dir / "no").string() + ": la carpeta no existe");
}


TEST(PlatformFilePosix, TheTemporaryFolderIsNamedWhenItIsMissing) {
    TempDir dir;
    // The current value is saved, so afterwards the variable is set back, or unset again if it was
    // absent, instead of being left as an empty string.
    const char* saved = std::getenv("TMPDIR");
    const std::string savedValue = saved ? saved : "";
    ::setenv("TMPDIR", dir.path().c_str(), 1);
    // temporaryFolder returns the folder named by TMPDIR when that folder exists.
    EXPECT_EQ(temporaryFolder(), dir.path());
    ::setenv("TMPDIR", (dir / "no").c_str(), 1);
    EXPECT_EQ(
        errorOf([] { temporaryFolder(); }),
        (dir / "no").string() + ": la carpeta temporal (variable de entorno TMPDIR) no existe");
    if (saved) {
        ::setenv("TMPDIR", savedValue.c_str(), 1);
    } else {
        ::unsetenv("TMPDIR");
    }
}

// The reasons embedded in messages are Spanish, whatever language the system speaks.
TEST(PlatformFilePosix, SystemErrorsInSpanish) {
    const struct {
        int error;
        const char* text;
    } cases[] = {
        {ENOENT, "no existe el archivo o la carpeta"},
        {EACCES, "permiso denegado"},
        {EPERM, "operación no permitida"},
        {EROFS, "el sistema de archivos es de solo lectura"},
        {ENOSPC, "no queda espacio en el disco"},
        {EDQUOT, "se ha superado la cuota de disco"},
        {EBUSY, "está en uso"},
        {ETXTBSY, "está en uso"},
        {EIO, "error de entrada/salida"},
        {EMFILE, "hay demasiados archivos abiertos"},
        {ENFILE, "hay demasiados archivos abiertos"},
        {ENAMETOOLONG, "el nombre es demasiado largo"},
        {ENOTDIR, "una parte de la ruta no es una carpeta"},
        {EISDIR, "es una carpeta"},
        {ENOTEMPTY, "la carpeta no está vacía"},
        {EXDEV, "no se puede mover a otro disco o sistema de archivos"},
        {ELOOP, "la ruta tiene demasiados enlaces simbólicos"},
    };
    // Each listed errno maps to fixed Spanish words; several numbers share one text, for example
    // EBUSY and ETXTBSY.
    for (const auto& c : cases) EXPECT_EQ(systemErrorText(c.error), c.text) << c.error;

    // A rarer one in the system's words, with its number.
    EXPECT_EQ(systemErrorText(ECHILD),
              std::string(std::strerror(ECHILD)) + " (error " + std::to_string(ECHILD) + ")");

    // Through the adapter: a name longer than the file system takes.
    TempDir dir;
    // 300 characters exceeds the name limit of common file systems, so creating it fails with
    // ENAMETOOLONG.
    const auto tooLong = dir / std::string(300, 'N');
    const std::string message = errorOf([&] { disk().create(tooLong, ShareMode::Shared); });
    // The message is built as path, the action, then the table's words for the error.
    EXPECT_EQ(message, tooLong.string() + ": no se puede crear: el nombre es demasiado largo");
}

TEST(PlatformFilePosix, PathsForMessagesAndTheDefaultWorkFolder) {
    // On POSIX the path appears unchanged, including its spaces and non-ASCII letters.
    EXPECT_EQ(displayPath(std::filesystem::path("/w/Año 2024/PROFT.DBF")), "/w/Año 2024/PROFT.DBF");

    const char* saved = std::getenv("HOME");
    std::string savedHome = saved ? saved : "";
    ::setenv("HOME", "/home/prueba", 1);
    // The default work folder is HTEMP directly under $HOME.
    EXPECT_EQ(defaultWorkFolder(), std::filesystem::path("/home/prueba/HTEMP"));
    if (saved) {
        ::setenv("HOME", savedHome.c_str(), 1);
    } else {
        ::unsetenv("HOME");
    }
}

}  // namespace
}  // namespace thq::platform

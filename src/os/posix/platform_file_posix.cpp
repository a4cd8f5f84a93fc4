// The platform file adapter for POSIX systems (Linux first).
//
// Share modes are open-file-description locks on the whole file: an exclusive holder takes a
// write lock, a shared holder a read lock; on Linux a flock() lock of the same kind as well.
// Unlike classic fcntl locks they belong to the open file, so two table objects of the same
// process conflict just like two processes do.
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#ifdef __linux__
#include <sys/statfs.h>
#endif
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <stdexcept>
#include <utility>
#include <vector>

#include "base/error.hpp"
#include "os/file_system.hpp"
#include "os/platform_file.hpp"

namespace thq::platform {
namespace {

[[noreturn]] void fail(const std::filesystem::path& path, const std::string& problem) {
    throw Error(ErrorKind::InputOutput, fileMessage(displayPath(path), problem));
}

[[noreturn]] void failErrno(const std::filesystem::path& path, const std::string& action,
                            int error) {
    const auto code = static_cast<std::uint32_t>(error);
    throw SystemError(fileMessage(displayPath(path), action + ": " + systemErrorText(code)), code);
}

bool isFolder(const std::filesystem::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool folderExists(const std::filesystem::path& path) {
    auto parent = path.parent_path();
    return parent.empty() || isFolder(parent);
}

// The message for a failed open or create of `path`.
[[noreturn]] void failOpen(const std::filesystem::path& path, const std::string& action,
                           int error) {
    if (error == ENOENT || error == ENOTDIR) {
        if (!folderExists(path)) fail(path, "la carpeta no existe");
        fail(path, "el archivo no existe");
    }
    if (error == EISDIR) fail(path, "es una carpeta, no un archivo");
    failErrno(path, action, error);
}

#ifdef __linux__
// Programs lock files with fcntl() or with flock(), and on Linux the two know nothing of each
// other: the flock() lock is taken too, so that a holder of either kind is noticed. Not on
// network file systems, where flock() is itself made of fcntl() locks that would conflict with
// the one just taken (and are already seen through it). A file system without flock() leaves
// the fcntl() lock alone to guard the file. False when someone holds a conflicting lock.
bool takeFlockToo(int descriptor, ShareMode share) {
    struct statfs where {};
    if (::fstatfs(descriptor, &where) == 0) {
        const auto type = static_cast<unsigned long>(where.f_type);
        constexpr unsigned long kNetworkFileSystems[] = {
            0x6969,      // NFS
            0xFF534D42,  // CIFS
            0xFE534D42,  // SMB2
            0x517B,      // SMB
            0x65735546,  // FUSE (sshfs and the like pass locks on to a server)
        };
        for (const unsigned long network : kNetworkFileSystems) {
            if (type == network) return true;
        }
    }
    const bool reader = share == ShareMode::Shared || share == ShareMode::NoWriters;
    while (::flock(descriptor, (reader ? LOCK_SH : LOCK_EX) | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        return errno != EWOULDBLOCK;
    }
    return true;
}
#endif

// Takes the share-mode lock on an open descriptor; false when someone else holds a
// conflicting one.
bool lockShareMode(int descriptor, ShareMode share, const std::filesystem::path& path) {
#ifdef F_OFD_SETLK
    struct flock lock {};
    // A rename never conflicts with a lock here, so a movable hold is an exclusive one; a
    // reader's hold is a read lock, which conflicts with every write lock.
    lock.l_type = share == ShareMode::Shared || share == ShareMode::NoWriters ? F_RDLCK : F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;  // the whole file, however it grows
    lock.l_pid = 0;
    while (::fcntl(descriptor, F_OFD_SETLK, &lock) != 0) {
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EACCES) return false;
        failErrno(path, "no se puede bloquear", errno);
    }
#ifdef __linux__
    return takeFlockToo(descriptor, share);
#else
    return true;
#endif
#else
    // flock() locks also belong to the open file on the BSDs and macOS.
    const bool reader = share == ShareMode::Shared || share == ShareMode::NoWriters;
    int operation = (reader ? LOCK_SH : LOCK_EX) | LOCK_NB;
    while (::flock(descriptor, operation) != 0) {
        if (errno == EINTR) continue;
        if (errno == EWOULDBLOCK) return false;
        failErrno(path, "no se puede bloquear", errno);
    }
    return true;
#endif
}

void closeQuietly(int descriptor) {
    if (descriptor >= 0) ::close(descriptor);
}

// Writes all n bytes at offset; returns 0 or the errno of the failure.
int writeAllAt(int descriptor, std::uint64_t offset, const char* data, std::size_t n) {
    while (n > 0) {
        ssize_t written = ::pwrite(descriptor, data, n, static_cast<off_t>(offset));
        if (written < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (written == 0) return ENOSPC;
        data += written;
        n -= static_cast<std::size_t>(written);
        offset += static_cast<std::uint64_t>(written);
    }
    return 0;
}

int fsyncRetrying(int descriptor) {
    while (::fsync(descriptor) != 0) {
        if (errno == EINTR) continue;
        return errno;
    }
    return 0;
}

// The message of a failed call of `kind`: the one place where a call's error number becomes
// its words, for the calls made here and for a test's file system that fails on purpose.
[[noreturn]] void failCall(CallKind kind, const std::filesystem::path& subject, int error,
                           const std::filesystem::path& to) {
    switch (kind) {
        case CallKind::Create:
            failOpen(subject, "no se puede crear", error);
        case CallKind::OpenForWrite:
            failOpen(subject, "no se puede abrir", error);
        case CallKind::Write:
        case CallKind::Truncate:
            failErrno(subject, "no se puede escribir", error);
        case CallKind::FlushFile:
            failErrno(subject, "no se puede guardar en disco", error);
        case CallKind::FlushFolder:
            failErrno(subject.empty() ? std::filesystem::path(".") : subject,
                      "no se puede guardar en disco", error);
        case CallKind::Rename: {
            const auto code = static_cast<std::uint32_t>(error);
            throw SystemError(
                fileMessage(displayPath(subject), "no se puede renombrar a " + displayPath(to) +
                                                      ": " + systemErrorText(code)),
                code);
        }
        case CallKind::Remove:
            failErrno(subject, "no se puede borrar", error);
        case CallKind::CreateFolder:
            if (error == ENOENT || error == ENOTDIR) {
                fail(subject, "la carpeta que la contiene no existe");
            }
            failErrno(subject, "no se puede crear la carpeta", error);
        case CallKind::RemoveFolder:
            break;
    }
    failErrno(subject, "no se puede borrar la carpeta", error);
}

// Reads up to n bytes from `offset`, fewer only at the end of the file.
std::size_t readAllAt(int descriptor, const std::filesystem::path& path, std::uint64_t offset,
                      void* buffer, std::size_t n) {
    auto* out = static_cast<char*>(buffer);
    std::size_t total = 0;
    while (total < n) {
        ssize_t got =
            ::pread(descriptor, out + total, n - total, static_cast<off_t>(offset + total));
        if (got < 0) {
            if (errno == EINTR) continue;
            failErrno(path, "no se puede leer", errno);
        }
        if (got == 0) break;  // end of file
        total += static_cast<std::size_t>(got);
    }
    return total;
}

class PosixFile final : public OpenFile {
public:
    PosixFile(std::filesystem::path path, int descriptor)
        : path_(std::move(path)), descriptor_(descriptor) {}
    // Closing releases the lock with the open file description.
    ~PosixFile() override { closeQuietly(descriptor_); }
    PosixFile(const PosixFile&) = delete;
    PosixFile& operator=(const PosixFile&) = delete;

    std::uint64_t size() const override {
        struct stat info {};
        if (::fstat(descriptor_, &info) != 0) failErrno(path_, "no se puede leer", errno);
        return static_cast<std::uint64_t>(info.st_size);
    }

    std::size_t readAt(std::uint64_t offset, void* buffer, std::size_t n) const override {
        return readAllAt(descriptor_, path_, offset, buffer, n);
    }

    void writeAt(std::uint64_t offset, const void* buffer, std::size_t n) override {
        int error = writeAllAt(descriptor_, offset, static_cast<const char*>(buffer), n);
        if (error != 0) failCall(CallKind::Write, path_, error, {});
    }

    void truncate(std::uint64_t size) override {
        while (::ftruncate(descriptor_, static_cast<off_t>(size)) != 0) {
            if (errno == EINTR) continue;
            failCall(CallKind::Truncate, path_, errno, {});
        }
    }

    void flushToDisk() override {
        if (int error = fsyncRetrying(descriptor_); error != 0) {
            failCall(CallKind::FlushFile, path_, error, {});
        }
    }

private:
    std::filesystem::path path_;
    int descriptor_;
};

File fileOf(const std::filesystem::path& path, int descriptor) {
    try {
        return File(path, std::make_unique<PosixFile>(path, descriptor));
    } catch (...) {
        closeQuietly(descriptor);
        throw;
    }
}

// flock() on the folder itself: the lock belongs to this open folder, so a second claim
// conflicts also within one process, and nothing has to be created in the work folder.
class PosixFolderHold final : public FolderLock::Hold {
public:
    explicit PosixFolderHold(int descriptor) : descriptor_(descriptor) {}
    ~PosixFolderHold() override { closeQuietly(descriptor_); }
    PosixFolderHold(const PosixFolderHold&) = delete;
    PosixFolderHold& operator=(const PosixFolderHold&) = delete;

private:
    int descriptor_;
};

class PosixFileSystem final : public FileSystem {
public:
    File open(const std::filesystem::path& path, OpenIntent intent, ShareMode share) override {
        // O_NONBLOCK: opening a pipe for reading would otherwise wait for a writer; it is
        // refused below as not a regular file, and the flag is cleared again for a file.
        int flags = (intent == OpenIntent::ReadWrite ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NONBLOCK;
        int descriptor;
        do {
            descriptor = ::open(path.c_str(), flags);
        } while (descriptor < 0 && errno == EINTR);
        if (descriptor < 0) {
            failOpen(path, "no se puede abrir", errno);
        }
        struct stat info {};
        if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
            closeQuietly(descriptor);
            // The same words as on Windows for a folder; anything else that is no regular file
            // (a device, a pipe) is named as such.
            fail(path,
                 S_ISDIR(info.st_mode) ? "es una carpeta, no un archivo" : "no es un archivo");
        }
        try {
            const int status = ::fcntl(descriptor, F_GETFL);
            if (status < 0 || ::fcntl(descriptor, F_SETFL, status & ~O_NONBLOCK) != 0) {
                failErrno(path, "no se puede abrir", errno);
            }
            if (!lockShareMode(descriptor, share, path)) throw inUseError(displayPath(path));
        } catch (...) {
            closeQuietly(descriptor);
            throw;
        }
        return fileOf(path, descriptor);
    }

    File create(const std::filesystem::path& path, ShareMode share) override {
        // No O_TRUNC: the file is emptied only once the lock shows no one else holds it.
        int descriptor;
        do {
            descriptor = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        } while (descriptor < 0 && errno == EINTR);
        if (descriptor < 0) failCall(CallKind::Create, path, errno, {});

        File file = fileOf(path, descriptor);
        struct stat info {};
        if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
            fail(path, "no es un archivo");
        }
        if (!lockShareMode(descriptor, share, path)) throw inUseError(displayPath(path));
        file.truncate(0);
        return file;
    }

    std::optional<File> createNew(const std::filesystem::path& path) override {
        // 0666: the user's umask decides the permissions, as for any file saved here.
        int descriptor;
        do {
            descriptor = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        } while (descriptor < 0 && errno == EINTR);
        if (descriptor < 0) {
            if (errno == EEXIST) return std::nullopt;
            failErrno(path, "no se puede crear", errno);
        }
        // Held from here on. A cleanup that found the file in the instant before the lock and
        // removed it as abandoned leaves it without a name: then it is as if it had existed.
        struct stat info {};
        bool held = false;
        try {
            held = lockShareMode(descriptor, ShareMode::Exclusive, path);
        } catch (...) {
            ::unlink(path.c_str());
            closeQuietly(descriptor);
            throw;
        }
        if (held && ::fstat(descriptor, &info) == 0 && info.st_nlink > 0) {
            return fileOf(path, descriptor);
        }
        closeQuietly(descriptor);
        return std::nullopt;
    }

    bool fileExists(const std::filesystem::path& path) override {
        struct stat info {};
        return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
    }

    bool pathExists(const std::filesystem::path& path) override {
        struct stat info {};
        return ::stat(path.c_str(), &info) == 0;
    }

    bool isDirectory(const std::filesystem::path& path) override { return isFolder(path); }

    EntryKind entryKind(const std::filesystem::path& path) override {
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0) {
            if (errno == ENOENT) return EntryKind::None;
            failErrno(path, "no se puede borrar la carpeta", errno);
        }
        return S_ISDIR(info.st_mode) ? EntryKind::Folder : EntryKind::Other;
    }

    bool removeFile(const std::filesystem::path& path) override {
        if (::unlink(path.c_str()) == 0) return true;
        if (errno == ENOENT) return false;
        failCall(CallKind::Remove, path, errno, {});
    }

    void renameReplacing(const std::filesystem::path& from,
                         const std::filesystem::path& to) override {
        if (::rename(from.c_str(), to.c_str()) != 0) failCall(CallKind::Rename, from, errno, to);
    }

    void flushFolder(const std::filesystem::path& folder) override {
        std::filesystem::path target = folder.empty() ? std::filesystem::path(".") : folder;
        int descriptor = ::open(target.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        int error = descriptor < 0 ? errno : fsyncRetrying(descriptor);
        if (descriptor >= 0) ::close(descriptor);
        // Some file systems cannot flush a folder at all; their renames are as durable as
        // they get.
        if (error == 0 || error == EINVAL || error == EROFS) return;
        failCall(CallKind::FlushFolder, target, error, {});
    }

    bool createFolder(const std::filesystem::path& folder) override {
        if (::mkdir(folder.c_str(), 0777) == 0) return true;  // the umask decides
        if (errno == EEXIST) return false;
        failCall(CallKind::CreateFolder, folder, errno, {});
    }

    bool removeFolder(const std::filesystem::path& folder) override {
        if (::rmdir(folder.c_str()) == 0) return true;
        if (errno == ENOENT) return false;
        failCall(CallKind::RemoveFolder, folder, errno, {});
    }

    std::vector<FolderEntry> listFolder(const std::filesystem::path& folder) override {
        std::vector<FolderEntry> entries;
        DIR* listing = ::opendir(folder.c_str());
        if (listing == nullptr) {
            if (errno == ENOENT || errno == ENOTDIR) fail(folder, "la carpeta no existe");
            failErrno(folder, "no se puede leer la carpeta", errno);
        }
        while (const dirent* entry = ::readdir(listing)) {
            const std::string_view name = entry->d_name;
            if (name == "." || name == "..") continue;
            struct stat info {};
            // lstat: a link is an entry of its own, never the folder it may point to.
            const bool isFolder =
                ::lstat((folder / std::string(name)).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
            entries.push_back({std::string(name), isFolder});
        }
        ::closedir(listing);
        return entries;
    }

    bool removeAbandonedFile(const std::filesystem::path& file) override {
        int descriptor;
        do {
            descriptor = ::open(file.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
        } while (descriptor < 0 && errno == EINTR);
        if (descriptor < 0) return false;
        bool removed = false;
        try {
            // Removed while held, so no writer can take it up meanwhile.
            if (lockShareMode(descriptor, ShareMode::Exclusive, file)) {
                removed = ::unlink(file.c_str()) == 0;
            }
        } catch (const Error&) {
        }
        closeQuietly(descriptor);
        return removed;
    }

    FolderLock lockFolder(const std::filesystem::path& folder) override {
        int descriptor;
        do {
            descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        } while (descriptor < 0 && errno == EINTR);
        if (descriptor < 0) {
            if (errno == ENOENT || errno == ENOTDIR) fail(folder, "la carpeta no existe");
            failErrno(folder, "no se puede abrir la carpeta", errno);
        }
        while (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            if (error == EINTR) continue;
            ::close(descriptor);
            if (error == EWOULDBLOCK) throw inUseError(displayPath(folder));
            failErrno(folder, "no se puede bloquear la carpeta", error);
        }
        return FolderLock(std::make_unique<PosixFolderHold>(descriptor));
    }
};

}  // namespace

FileSystem& systemFileSystem() {
    // No state of its own: every call goes to the system.
    static PosixFileSystem system;
    return system;
}

void throwSystemFailure(CallKind kind, const std::filesystem::path& subject, int error,
                        const std::filesystem::path& to) {
    failCall(kind, subject, error, to);
}

std::filesystem::path temporaryFolder() {
    const char* variable = std::getenv("TMPDIR");
    if (variable == nullptr || *variable == '\0') {
        std::filesystem::path fallback("/tmp");
        if (!isFolder(fallback)) fail(fallback, "la carpeta temporal no existe");
        return fallback;
    }
    std::filesystem::path folder(variable);
    if (!isFolder(folder)) {
        fail(folder, "la carpeta temporal (variable de entorno TMPDIR) no existe");
    }
    return folder;
}

std::string displayPath(const std::filesystem::path& path) {
    std::u8string utf8 = path.u8string();
    return std::string(utf8.begin(), utf8.end());
}

std::filesystem::path defaultWorkFolder() {
    const char* home = std::getenv("HOME");
    if (home != nullptr && *home != '\0') return std::filesystem::path(home) / "HTEMP";
    if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr && entry->pw_dir) {
        return std::filesystem::path(entry->pw_dir) / "HTEMP";
    }
    return std::filesystem::path("/tmp") / "HTEMP";
}

CalendarDate localToday() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    if (::localtime_r(&now, &local) == nullptr) return {};
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

std::string systemErrorText(std::uint32_t code) { return errnoText(static_cast<int>(code)); }

}  // namespace thq::platform

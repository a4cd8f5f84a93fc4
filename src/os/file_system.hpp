#pragma once
// The file system as the core sees it: an interface handed down to every run, so that a run
// can work on the operating system's files (systemFileSystem(), one implementation per
// platform: posix/, win32/) or, in tests, on a file system that fails on purpose or keeps its
// files in memory.
//
// Only the calls that differ between file systems are virtual. What is made of them (staged
// files written aside and put in place, removing a folder tree, the quiet removals) is built
// once, here and in file_system.cpp, so that every file system sees each of its steps.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"

namespace thq::platform {

enum class ShareMode {
    Shared,     // others may read and write too (a builder's own table)
    Exclusive,  // no one else may have the file open (the table components)
    // As Exclusive, but the holder may still move the file to another name while it holds
    // it (the export holds the old tables so while it moves them aside).
    ExclusiveMovable,
    // A reader's hold: others may read too, no one may write while it is held. It needs no
    // write access, so it works on a read-only file (POSIX: a read lock; Windows: a handle
    // that shares reading only).
    NoWriters,
};

// A read-only open takes a reader's hold (Shared or NoWriters): a POSIX write lock needs a
// file open for writing.
enum class OpenIntent { ReadOnly, ReadWrite };

// The mutating calls of a file system, as a test's fault-injecting file system counts them.
enum class CallKind {
    Create,        // a file created (also the temporary file of a StagedFile)
    OpenForWrite,  // an existing file opened for reading and writing
    Write,
    Truncate,
    FlushFile,    // a file's data to disk
    FlushFolder,  // a folder's entries to disk
    Rename,       // (the file moved)
    Remove,       // a file removed (also an abandoned one)
    CreateFolder,
    RemoveFolder,
};

// A failed system call: the message names the file and says what failed, and code() is the
// system's own error code (errno on POSIX, GetLastError on Windows), so that a caller that
// stands for another file (a StagedFile for its target) can say the same of that one.
class SystemError : public Error {
public:
    SystemError(const std::string& message, std::uint32_t code)
        : Error(ErrorKind::InputOutput, message), code_(code) {}
    std::uint32_t code() const noexcept { return code_; }

private:
    std::uint32_t code_;
};

// A file as a file system opened it. Errors throw thq::Error naming the file and the
// operation; closing is the object's end.
class OpenFile {
public:
    virtual ~OpenFile() = default;
    virtual std::uint64_t size() const = 0;
    // Reads up to n bytes at offset; returns the number read (short only at end of file).
    virtual std::size_t readAt(std::uint64_t offset, void* buffer, std::size_t n) const = 0;
    virtual void writeAt(std::uint64_t offset, const void* buffer, std::size_t n) = 0;
    virtual void truncate(std::uint64_t size) = 0;
    virtual void flushToDisk() = 0;
};

// An open file, or none. Errors throw thq::Error naming the file and the operation.
class File {
public:
    File() = default;
    File(std::filesystem::path path, std::unique_ptr<OpenFile> open);
    ~File() = default;
    File(File&& other) noexcept = default;
    File& operator=(File&& other) noexcept = default;
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    bool isOpen() const noexcept { return open_ != nullptr; }
    const std::filesystem::path& path() const noexcept { return path_; }
    std::uint64_t size() const;
    // Reads up to n bytes at offset; returns the number read (short only at end of file).
    std::size_t readAt(std::uint64_t offset, void* buffer, std::size_t n) const;
    void writeAt(std::uint64_t offset, const void* buffer, std::size_t n);
    void truncate(std::uint64_t size);
    void flushToDisk();
    void close() noexcept { open_.reset(); }

private:
    const OpenFile& opened() const;
    std::filesystem::path path_;
    std::unique_ptr<OpenFile> open_;
};

// An exclusive claim on a folder, held while the object lives (see FileSystem::lockFolder).
class FolderLock {
public:
    // What a file system keeps for a claim; released when it goes.
    class Hold {
    public:
        virtual ~Hold() = default;
    };
    FolderLock() = default;
    explicit FolderLock(std::unique_ptr<Hold> hold) : hold_(std::move(hold)) {}
    bool isHeld() const noexcept { return hold_ != nullptr; }

private:
    std::unique_ptr<Hold> hold_;
};

// The entries of a folder (not "." and ".."), in no particular order. A symbolic link is
// never a folder here, whatever it points to.
struct FolderEntry {
    std::filesystem::path name;
    bool isFolder = false;
};

// What is at a path, links not followed: a link (or a Windows junction) is Other.
enum class EntryKind { None, Folder, Other };

class FileSystem {
public:
    virtual ~FileSystem() = default;

    // Opens an existing file. A file that another holder has open in a conflicting share
    // mode fails with "en uso por otro programa".
    virtual File open(const std::filesystem::path& path, OpenIntent intent, ShareMode share) = 0;
    // Creates (or truncates) a file for writing, permissions following the user's umask.
    virtual File create(const std::filesystem::path& path, ShareMode share) = 0;
    // Creates a file that must not exist yet, held so that no one else can open it while it
    // lives, though its name may change (a rename through this file system); nothing when
    // something of that name exists. A failure throws a SystemError where the system gave a
    // code.
    virtual std::optional<File> createNew(const std::filesystem::path& path) = 0;

    virtual bool fileExists(const std::filesystem::path& path) = 0;  // a regular file
    // Anything at all of that name: a file, a folder, a device, a pipe...
    virtual bool pathExists(const std::filesystem::path& path) = 0;
    virtual bool isDirectory(const std::filesystem::path& path) = 0;
    virtual EntryKind entryKind(const std::filesystem::path& path) = 0;

    // Removes a file or a link (never what it points to); false when there is nothing of that
    // name. Throws naming it when it cannot be removed.
    virtual bool removeFile(const std::filesystem::path& path) = 0;
    // Renames, replacing an existing target; throws naming both files.
    virtual void renameReplacing(const std::filesystem::path& from,
                                 const std::filesystem::path& to) = 0;
    // Flushes a folder's entries to disk (after renames), where the platform needs it.
    virtual void flushFolder(const std::filesystem::path& folder) = 0;

    // Creates a folder (permissions following the user's umask); false when something of that
    // name exists already. Other failures throw naming the folder.
    virtual bool createFolder(const std::filesystem::path& folder) = 0;
    // Removes an empty folder (or a link to one); false when there is nothing of that name.
    // Throws naming it when it cannot be removed (not empty, refused).
    virtual bool removeFolder(const std::filesystem::path& folder) = 0;
    // Throws naming the folder.
    virtual std::vector<FolderEntry> listFolder(const std::filesystem::path& folder) = 0;

    // Removes a file unless a process holds it open exclusively through a file system (a
    // StagedFile being written, a table held by a run): true when it was removed. Used for
    // the temporary files of writers that were killed.
    virtual bool removeAbandonedFile(const std::filesystem::path& file) = 0;

    // An exclusive claim on a folder; nothing is written into the folder. A second claim,
    // from this process or another, fails with an InUse thq::Error.
    virtual FolderLock lockFolder(const std::filesystem::path& folder) = 0;

    // Built on the calls above.

    // Deletes a file; a failure is not reported (returns false).
    bool removeFileQuietly(const std::filesystem::path& path) noexcept;
    // Removes a folder only when it is empty; false when it is not empty or cannot be removed.
    // Never deletes a file.
    bool removeEmptyFolder(const std::filesystem::path& folder) noexcept;
    // Removes a folder with everything in it; a symbolic link inside is removed, never
    // followed. Throws naming the first entry that cannot be removed (what was removed before
    // stays removed). A folder that does not exist is not an error.
    void removeFolderTree(const std::filesystem::path& folder);
};

// The operating system's own file system. It keeps no state: every call goes to the system.
FileSystem& systemFileSystem();

// What the system file system throws when a call of `kind` about `subject` fails with the
// C library's error number `error` (ENOSPC, EIO...), as a full or failing disk would make it
// fail; `to` is a rename's new name. For a test's file system that fails on purpose: its
// failures read as the system's own. On Windows the number is first turned into the system's
// code (ENOSPC a full disk, anything else a write fault).
[[noreturn]] void throwSystemFailure(CallKind kind, const std::filesystem::path& subject, int error,
                                     const std::filesystem::path& to = {});

// A file written aside and put in place later: the bytes go to a temporary file beside the
// target, flushed to disk, and only commit() renames it over the target. Until then the
// target is untouched; an uncommitted file is removed with the object. Two or more files can
// so be made ready before the first one replaces anything.
//
// The temporary file has a short name of its own (".transhoralis-XXXXXXXXXX.tmp", however
// long the target's name is) and is held exclusively while the object lives, so that
// removeAbandonedFile() can tell it from one whose writer was killed. Every failure names the
// target.
//
// A large file can be written in pieces instead: made empty, then append() as often as
// needed, then finish() (or commit() straight away, which finishes first).
class StagedFile {
public:
    // Writes the bytes and flushes them to disk. Throws naming the target; nothing is left
    // behind then.
    StagedFile(FileSystem& files, const std::filesystem::path& target, std::string_view bytes);
    // An empty file, to be written with append().
    StagedFile(FileSystem& files, const std::filesystem::path& target);
    ~StagedFile();
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;

    // Writes the bytes after those written so far. A failure throws naming the target and
    // removes the temporary file; the object can then only be destroyed.
    void append(std::string_view bytes);
    // Flushes what was written to disk; nothing can be appended afterwards.
    void finish();
    // Reads back up to n of the bytes written, from `offset` (fewer only at their end), so
    // that what was written can be checked before it takes the target's place.
    std::size_t readAt(std::uint64_t offset, char* buffer, std::size_t n) const;
    // How many bytes were written.
    std::uint64_t size() const { return size_; }
    // Renames the file over the target, then flushes the folder's entries. A failed rename
    // leaves the target as it was; a failed flush is reported after the rename, with the
    // target then holding the new bytes.
    void commit();

private:
    [[noreturn]] void abandon(const char* action);
    void discard() noexcept;

    FileSystem* files_;
    std::filesystem::path target_;
    std::filesystem::path temporary_;
    File file_;               // the temporary file, open and held
    std::uint64_t size_ = 0;  // bytes written so far
    bool finished_ = false;   // flushed to disk, ready to be committed
};

// Writes bytes to `target` atomically (a StagedFile committed at once). On failure no
// partial file remains and an earlier target is untouched.
void writeFileAtomically(FileSystem& files, const std::filesystem::path& target,
                         std::string_view bytes);

// True for the name of a StagedFile's temporary file.
bool isTemporaryFileName(std::string_view name);

}  // namespace thq::platform

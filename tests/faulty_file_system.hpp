#pragma once
// A file system for tests that fails on purpose: it wraps another one (the system's, by
// default), counts the mutating calls made through it, and can make the n-th of them (or n
// calls from the n-th on) fail with an error number, as a full or failing disk would, or end
// the process right before it, as a kill or a power cut would. Its failures read exactly as
// the system file system's own for that error (platform::throwSystemFailure). Reads,
// queries and locks are passed on uncounted.
#include <cstddef>
#include <filesystem>
#include <mutex>
#include <vector>

#include "os/file_system.hpp"

namespace thq::test {

using platform::CallKind;

struct Call {
    CallKind kind;
    std::filesystem::path subject;  // the file or folder the call's error would name
    std::filesystem::path to;       // a rename's new name
};

// What a process ended by stopAtNthCall exits with.
inline constexpr int kStoppedExitCode = 86;

class FaultyFileSystem final : public platform::FileSystem {
public:
    explicit FaultyFileSystem(platform::FileSystem& inner = platform::systemFileSystem())
        : inner_(inner) {}

    // Makes the n-th mutating call from now fail with `error` (ENOSPC, EIO, ...); n = 0 fails
    // none. Starts the count and the log afresh.
    void failNthCall(std::size_t n, int error) { arm(n, 1, error, 0); }
    // As failNthCall, for `count` calls from the n-th on (a disk that stops working for a
    // while, or for good with SIZE_MAX).
    void failCalls(std::size_t n, std::size_t count, int error) { arm(n, count, error, 0); }
    // Ends the process when the n-th mutating call from now comes, before it is made:
    // std::_Exit(kStoppedExitCode), no destructor, no cleanup. Starts the count afresh.
    void stopAtNthCall(std::size_t n) { arm(0, 0, 0, n); }
    // Counts from zero again and fails nothing.
    void reset() { arm(0, 0, 0, 0); }

    std::size_t callsSoFar() const;
    // The file or folder the first failed call was about; empty while it has not come.
    std::filesystem::path failedCallPath() const;
    // Every counted call since the last reset, in order.
    std::vector<Call> callLog() const;

    // Counts a call: the error number it must fail with, or 0.
    int count(CallKind kind, const std::filesystem::path& subject,
              const std::filesystem::path& to = {});

    platform::File open(const std::filesystem::path& path, platform::OpenIntent intent,
                        platform::ShareMode share) override;
    platform::File create(const std::filesystem::path& path, platform::ShareMode share) override;
    std::optional<platform::File> createNew(const std::filesystem::path& path) override;
    bool fileExists(const std::filesystem::path& path) override { return inner_.fileExists(path); }
    bool pathExists(const std::filesystem::path& path) override { return inner_.pathExists(path); }
    bool isDirectory(const std::filesystem::path& path) override {
        return inner_.isDirectory(path);
    }
    platform::EntryKind entryKind(const std::filesystem::path& path) override {
        return inner_.entryKind(path);
    }
    bool removeFile(const std::filesystem::path& path) override;
    void renameReplacing(const std::filesystem::path& from,
                         const std::filesystem::path& to) override;
    void flushFolder(const std::filesystem::path& folder) override;
    bool createFolder(const std::filesystem::path& folder) override;
    bool removeFolder(const std::filesystem::path& folder) override;
    std::vector<platform::FolderEntry> listFolder(const std::filesystem::path& folder) override {
        return inner_.listFolder(folder);
    }
    bool removeAbandonedFile(const std::filesystem::path& file) override;
    platform::FolderLock lockFolder(const std::filesystem::path& folder) override {
        return inner_.lockFolder(folder);
    }

private:
    void arm(std::size_t n, std::size_t count, int error, std::size_t stopAt);

    platform::FileSystem& inner_;
    mutable std::mutex mutex_;
    std::size_t calls_ = 0;
    std::size_t failAt_ = 0;
    std::size_t failCount_ = 0;  // calls that fail from failAt_ on
    std::size_t stopAt_ = 0;     // the call at which the process ends; 0 for none
    int error_ = 0;
    std::filesystem::path failedPath_;
    std::vector<Call> log_;
};

// Fails the n-th mutating call of a FaultyFileSystem while it lives (counting only, for
// n = 0), and counts afresh and fails nothing after.
class ArmedFault {
public:
    ArmedFault(FaultyFileSystem& files, std::size_t n, int error) : files_(files) {
        files_.failNthCall(n, error);
    }
    ~ArmedFault() { files_.reset(); }
    ArmedFault(const ArmedFault&) = delete;
    ArmedFault& operator=(const ArmedFault&) = delete;

private:
    FaultyFileSystem& files_;
};

}  // namespace thq::test

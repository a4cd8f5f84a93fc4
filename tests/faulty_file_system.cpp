/*
 * Puts a counting layer in front of another file system. Each mutating call, whether on the file
 * system or on a file it opened, first goes through count(). count() logs the call, numbers it
 * under a mutex and returns either the armed error or zero. A nonzero result is raised before the
 * inner call runs, so the failed step changes nothing on disk. Files returned by open, create and
 * createNew are wrapped so that their writes, truncations and flushes are counted too, while sizes
 * and reads pass straight through. arm() sets which calls fail or end the process and starts the
 * count and log afresh.
 */
#include "faulty_file_system.hpp"

#include <cstdlib>
#include <memory>
#include <utility>

namespace thq::test {
namespace {

// An open file of the wrapped file system whose changes are counted.
class FaultyOpenFile final : public platform::OpenFile {
public:
    // Keeps a reference to the counting file system, which must outlive every file it wrapped.
    FaultyOpenFile(FaultyFileSystem& files, platform::File file)
        : files_(files), file_(std::move(file)) {}

    std::uint64_t size() const override { return file_.size(); }
    std::size_t readAt(std::uint64_t offset, void* buffer, std::size_t n) const override {
        return file_.readAt(offset, buffer, n);
    }
    // The count comes first: when it yields an error the write is never made.
    void writeAt(std::uint64_t offset, const void* buffer, std::size_t n) override {
        failIfCounted(CallKind::Write);
        file_.writeAt(offset, buffer, n);
    }
    void truncate(std::uint64_t size) override {
        failIfCounted(CallKind::Truncate);
        file_.truncate(size);
    }
    void flushToDisk() override {
        failIfCounted(CallKind::FlushFile);
        file_.flushToDisk();
    }

private:
    // Reports the failure with the same wording the system file system uses for that error number.
    void failIfCounted(CallKind kind) {
        if (const int error = files_.count(kind, file_.path()); error != 0) {
            platform::throwSystemFailure(kind, file_.path(), error);
        }
    }

    FaultyFileSystem& files_;
    platform::File file_;
};

// The path is copied out before the file is moved into the wrapper, since the order in which the
// constructor's arguments are evaluated is unspecified.
platform::File wrapped(FaultyFileSystem& files, platform::File file) {
    auto path = file.path();
    return platform::File(std::move(path),
                          std::make_unique<FaultyOpenFile>(files, std::move(file)));
}

}  // namespace

// Every setting and the log are replaced under the mutex, so a call counted at the same time sees
// either the old plan or the new one.
void FaultyFileSystem::arm(std::size_t n, std::size_t count, int error, std::size_t stopAt) {
    std::lock_guard guard(mutex_);
    calls_ = 0;
    failAt_ = n;
    failCount_ = count;
    stopAt_ = stopAt;
    error_ = error;
    failedPath_.clear();
    log_.clear();
}

std::size_t FaultyFileSystem::callsSoFar() const {
    std::lock_guard guard(mutex_);
    return calls_;
}

std::filesystem::path FaultyFileSystem::failedCallPath() const {
    std::lock_guard guard(mutex_);
    return failedPath_;
}

std::vector<Call> FaultyFileSystem::callLog() const {
    std::lock_guard guard(mutex_);
    return log_;
}

int FaultyFileSystem::count(CallKind kind, const std::filesystem::path& subject,
                            const std::filesystem::path& to) {
    std::lock_guard guard(mutex_);
    log_.push_back({kind, subject, to});
    ++calls_;
    // The stop is checked before any failure, and std::_Exit runs no destructors, so files are
    // left as a kill would leave them.
    if (calls_ == stopAt_) std::_Exit(kStoppedExitCode);
    // Calls numbered from failAt_ up to but not including failAt_ + failCount_ fail. With failAt_
    // 3 and failCount_ 2, calls 3 and 4 return the error and call 5 gives 5 - 3 = 2, which is not
    // below 2, so it returns 0. The subtraction only runs once calls_ is at least failAt_.
    if (failAt_ == 0 || calls_ < failAt_ || calls_ - failAt_ >= failCount_) return 0;
    // Only the first failing call records its path, even when several fail in a row.
    if (calls_ == failAt_) failedPath_ = subject;
    return error_;
}

platform::File FaultyFileSystem::open(const std::filesystem::path& path,
                                      platform::OpenIntent intent, platform::ShareMode share) {
    // Only opens for reading and writing count; read-only opens pass uncounted but are still
    // wrapped.
    if (intent == platform::OpenIntent::ReadWrite) {
        if (const int error = count(CallKind::OpenForWrite, path); error != 0) {
            platform::throwSystemFailure(CallKind::OpenForWrite, path, error);
        }
    }
    return wrapped(*this, inner_.open(path, intent, share));
}

platform::File FaultyFileSystem::create(const std::filesystem::path& path,
                                        platform::ShareMode share) {
    if (const int error = count(CallKind::Create, path); error != 0) {
        platform::throwSystemFailure(CallKind::Create, path, error);
    }
    // A created file is emptied once it is held: that is a call of its own.
    platform::File file = wrapped(*this, inner_.create(path, share));
    // Goes through the wrapper, so one create takes two counts: the Create first, then the
    // Truncate.
    file.truncate(0);
    return file;
}

std::optional<platform::File> FaultyFileSystem::createNew(const std::filesystem::path& path) {
    if (const int error = count(CallKind::Create, path); error != 0) {
        platform::throwSystemFailure(CallKind::Create, path, error);
    }
    auto file = inner_.createNew(path);
    // The Create is counted even when the file already exists and nothing is created.
    if (!file) return std::nullopt;
    return wrapped(*this, std::move(*file));
}

bool FaultyFileSystem::removeFile(const std::filesystem::path& path) {
    if (const int error = count(CallKind::Remove, path); error != 0) {
        platform::throwSystemFailure(CallKind::Remove, path, error);
    }
    return inner_.removeFile(path);
}

void FaultyFileSystem::renameReplacing(const std::filesystem::path& from,
                                       const std::filesystem::path& to) {
    if (const int error = count(CallKind::Rename, from, to); error != 0) {
        platform::throwSystemFailure(CallKind::Rename, from, error, to);
    }
    inner_.renameReplacing(from, to);
}

void FaultyFileSystem::flushFolder(const std::filesystem::path& folder) {
    // An empty folder, meaning the current one, is logged and reported as "." so the error names a
    // path.
    const auto subject = folder.empty() ? std::filesystem::path(".") : folder;
    if (const int error = count(CallKind::FlushFolder, subject); error != 0) {
        platform::throwSystemFailure(CallKind::FlushFolder, subject, error);
    }
    inner_.flushFolder(folder);
}

bool FaultyFileSystem::createFolder(const std::filesystem::path& folder) {
    if (const int error = count(CallKind::CreateFolder, folder); error != 0) {
        platform::throwSystemFailure(CallKind::CreateFolder, folder, error);
    }
    return inner_.createFolder(folder);
}

bool FaultyFileSystem::removeFolder(const std::filesystem::path& folder) {
    if (const int error = count(CallKind::RemoveFolder, folder); error != 0) {
        platform::throwSystemFailure(CallKind::RemoveFolder, folder, error);
    }
    return inner_.removeFolder(folder);
}

bool FaultyFileSystem::removeAbandonedFile(const std::filesystem::path& file) {
    // A file that cannot be removed now is left for the next run, without a word.
    if (count(CallKind::Remove, file) != 0) return false;
    return inner_.removeAbandonedFile(file);
}

}  // namespace thq::test

// What every file system shares: the open file's front, the calls made of other calls, and
// the staged files written aside and put in place.
#include "os/file_system.hpp"

#include <random>
#include <stdexcept>
#include <utility>

#include "os/platform_file.hpp"
#include "os/reserved_names.hpp"

namespace thq::platform {
namespace {

constexpr std::string_view kTemporaryPrefix = data::kReservedPrefix;
constexpr std::string_view kTemporarySuffix = ".tmp";
constexpr std::size_t kTemporaryDigits = 10;
constexpr std::string_view kTemporaryAlphabet = "0123456789abcdefghijklmnopqrstuvwxyz";

// A fresh name for a StagedFile's temporary file: ".transhoralis-" with ten random digits
// and lower-case letters, then ".tmp" (ASCII only, the same on every platform).
std::string temporaryFileName() {
    static thread_local std::mt19937_64 generator{std::random_device{}()};
    std::string name(kTemporaryPrefix);
    for (std::size_t i = 0; i < kTemporaryDigits; ++i)
        name += kTemporaryAlphabet[generator() % kTemporaryAlphabet.size()];
    name += kTemporarySuffix;
    return name;
}

[[noreturn]] void fail(const std::filesystem::path& path, const std::string& problem) {
    throw Error(ErrorKind::InputOutput, fileMessage(displayPath(path), problem));
}

// The system's failure told of `path` instead of the file it happened to.
SystemError failureOf(const std::filesystem::path& path, const std::string& action,
                      std::uint32_t code) {
    return {fileMessage(displayPath(path), action + ": " + systemErrorText(code)), code};
}

}  // namespace

File::File(std::filesystem::path path, std::unique_ptr<OpenFile> open)
    : path_(std::move(path)), open_(std::move(open)) {}

const OpenFile& File::opened() const {
    if (!open_) throw std::logic_error("File: not open");
    return *open_;
}

std::uint64_t File::size() const { return opened().size(); }

std::size_t File::readAt(std::uint64_t offset, void* buffer, std::size_t n) const {
    return opened().readAt(offset, buffer, n);
}

void File::writeAt(std::uint64_t offset, const void* buffer, std::size_t n) {
    opened();
    open_->writeAt(offset, buffer, n);
}

void File::truncate(std::uint64_t size) {
    opened();
    open_->truncate(size);
}

void File::flushToDisk() {
    opened();
    open_->flushToDisk();
}

bool FileSystem::removeFileQuietly(const std::filesystem::path& path) noexcept {
    try {
        return removeFile(path);
    } catch (...) {
        return false;
    }
}

bool FileSystem::removeEmptyFolder(const std::filesystem::path& folder) noexcept {
    try {
        return removeFolder(folder);
    } catch (...) {
        return false;
    }
}

void FileSystem::removeFolderTree(const std::filesystem::path& folder) {
    switch (entryKind(folder)) {
        case EntryKind::None:
            return;
        case EntryKind::Other:
            // A file or a link where the folder was: removed itself, never followed.
            removeFile(folder);
            return;
        case EntryKind::Folder:
            break;
    }
    for (const auto& entry : listFolder(folder)) {
        const auto path = folder / entry.name;
        if (entry.isFolder) {
            removeFolderTree(path);
        } else {
            removeFile(path);
        }
    }
    removeFolder(folder);
}

StagedFile::StagedFile(FileSystem& files, const std::filesystem::path& target,
                       std::string_view bytes)
    : StagedFile(files, target) {
    append(bytes);
    finish();
}

StagedFile::StagedFile(FileSystem& files, const std::filesystem::path& target)
    : files_(&files), target_(target) {
    const std::filesystem::path folder = target.parent_path();
    if (!folder.empty() && !files.isDirectory(folder)) fail(target, "la carpeta no existe");
    if (files.isDirectory(target)) {
        fail(target, "no se puede escribir: es una carpeta, no un archivo");
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary_ = folder / temporaryFileName();
        std::optional<File> created;
        try {
            created = files.createNew(temporary_);
        } catch (const SystemError& e) {
            throw failureOf(target, "no se puede escribir", e.code());
        }
        if (created) {
            file_ = std::move(*created);
            return;
        }
    }
    fail(target, "no se puede crear un archivo temporal");
}

void StagedFile::discard() noexcept {
    if (!file_.isOpen()) return;
    // Removed while still held, so that no cleanup takes it up meanwhile; a file system that
    // needs it closed first (Windows) lets the held file go with its last handle.
    files_->removeFileQuietly(temporary_);
    file_.close();
}

StagedFile::~StagedFile() { discard(); }

void StagedFile::abandon(const char* action) {
    // Called inside a catch: gives up the temporary and tells the failure of the target.
    try {
        throw;
    } catch (const SystemError& e) {
        discard();
        throw failureOf(target_, action, e.code());
    } catch (...) {
        discard();
        throw;
    }
}

void StagedFile::append(std::string_view bytes) {
    if (!file_.isOpen() || finished_) throw std::logic_error("StagedFile::append: not writable");
    try {
        file_.writeAt(size_, bytes.data(), bytes.size());
    } catch (...) {
        abandon("no se puede escribir");
    }
    size_ += bytes.size();
}

void StagedFile::finish() {
    if (!file_.isOpen()) throw std::logic_error("StagedFile::finish: nothing to finish");
    if (finished_) return;
    try {
        file_.flushToDisk();  // on disk before it takes the name
    } catch (...) {
        abandon("no se puede escribir");
    }
    finished_ = true;
}

std::size_t StagedFile::readAt(std::uint64_t offset, char* buffer, std::size_t n) const {
    if (!file_.isOpen()) throw std::logic_error("StagedFile::readAt: nothing to read");
    try {
        return file_.readAt(offset, buffer, n);
    } catch (const SystemError& e) {
        throw failureOf(target_, "no se puede leer", e.code());
    }
}

void StagedFile::commit() {
    if (!file_.isOpen()) throw std::logic_error("StagedFile::commit: nothing to commit");
    finish();
    // Renamed while still held: no cleanup can take the file between the two.
    try {
        files_->renameReplacing(temporary_, target_);
    } catch (...) {
        abandon("no se puede escribir");
    }
    file_.close();
    // The new name on disk too: a power cut from here on leaves the new file.
    try {
        files_->flushFolder(target_.parent_path());
    } catch (const SystemError& e) {
        throw failureOf(target_, "no se puede guardar en disco", e.code());
    }
}

void writeFileAtomically(FileSystem& files, const std::filesystem::path& target,
                         std::string_view bytes) {
    StagedFile(files, target, bytes).commit();
}

bool isTemporaryFileName(std::string_view name) {
    if (!name.starts_with(kTemporaryPrefix) || !name.ends_with(kTemporarySuffix)) return false;
    const std::string_view middle = name.substr(
        kTemporaryPrefix.size(), name.size() - kTemporaryPrefix.size() - kTemporarySuffix.size());
    if (middle.size() != kTemporaryDigits) return false;
    for (const char c : middle) {
        if (kTemporaryAlphabet.find(c) == std::string_view::npos) return false;
    }
    return true;
}

}  // namespace thq::platform

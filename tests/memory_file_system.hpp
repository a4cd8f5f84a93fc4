#pragma once
// A file system in memory, for the unit tests that need no disk: files are byte strings,
// folders are names, and the share modes are kept as the system keeps them where it matters
// (a second open that conflicts with a holder fails "en uso por otro programa"). Renames
// replace their target; a file removed while open stays readable through the open file, as
// on POSIX systems. Nothing is ever flushed, because nothing is ever lost.
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "os/file_system.hpp"

namespace thq::test {

class MemoryFileSystem final : public platform::FileSystem {
public:
    MemoryFileSystem();

    // Puts a folder (with the folders it is in) or a file (its folder must exist) in place.
    void addFolder(const std::filesystem::path& folder);
    void write(const std::filesystem::path& file, const std::string& bytes);
    // A file's bytes; throws when there is none.
    std::string read(const std::filesystem::path& file) const;
    // Every file under a folder, by its path relative to it, as snapshotFolder() on disk.
    std::map<std::string, std::string> snapshot(const std::filesystem::path& folder) const;

    platform::File open(const std::filesystem::path& path, platform::OpenIntent intent,
                        platform::ShareMode share) override;
    platform::File create(const std::filesystem::path& path, platform::ShareMode share) override;
    std::optional<platform::File> createNew(const std::filesystem::path& path) override;
    bool fileExists(const std::filesystem::path& path) override;
    bool pathExists(const std::filesystem::path& path) override;
    bool isDirectory(const std::filesystem::path& path) override;
    platform::EntryKind entryKind(const std::filesystem::path& path) override;
    bool removeFile(const std::filesystem::path& path) override;
    void renameReplacing(const std::filesystem::path& from,
                         const std::filesystem::path& to) override;
    void flushFolder(const std::filesystem::path& folder) override;
    bool createFolder(const std::filesystem::path& folder) override;
    bool removeFolder(const std::filesystem::path& folder) override;
    std::vector<platform::FolderEntry> listFolder(const std::filesystem::path& folder) override;
    bool removeAbandonedFile(const std::filesystem::path& file) override;
    platform::FolderLock lockFolder(const std::filesystem::path& folder) override;

    struct State;

private:
    std::shared_ptr<State> state_;
};

}  // namespace thq::test

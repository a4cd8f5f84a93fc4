#pragma once
// One export at a time per work folder: a second export started while one runs ends at once
// with an error instead of racing it to replace the tables.
#include <filesystem>

#include "os/file_system.hpp"

namespace thq::exporter {

class WorkFolderLock {
public:
    WorkFolderLock(platform::FileSystem& files, const std::filesystem::path& workFolder);

private:
    static platform::FolderLock claim(platform::FileSystem& files,
                                      const std::filesystem::path& workFolder);
    platform::FolderLock lock_;
};

}  // namespace thq::exporter

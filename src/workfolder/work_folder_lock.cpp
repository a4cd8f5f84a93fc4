/*
 * Claims a work folder for one export: it must be a folder, and the lock taken from the file
 * system is kept in lock_.
 */
#include "workfolder/work_folder_lock.hpp"

#include "base/error.hpp"
#include "os/platform_file.hpp"
#include "workfolder/work_folder.hpp"

namespace thq::exporter {

WorkFolderLock::WorkFolderLock(platform::FileSystem& files, const std::filesystem::path& workFolder)
    : lock_(claim(files, workFolder)) {}

platform::FolderLock WorkFolderLock::claim(platform::FileSystem& files,
                                           const std::filesystem::path& workFolder) {
    data::requireWorkFolder(files, workFolder);
    try {
        return files.lockFolder(workFolder);
    } catch (const Error& error) {
        // Only a lock already held is reworded to name another export, keeping the original text
        // as detail; other errors pass unchanged.
        if (error.kind() != ErrorKind::InUse) throw;
        throw Error(ErrorKind::InUse,
                    fileMessage(platform::displayPath(workFolder),
                                "otra exportación está en marcha en esta carpeta de trabajo"),
                    error.what());
    }
}

}  // namespace thq::exporter

/*
 * Chooses the work folder and checks that it is a folder before anything uses it.
 */
#include "workfolder/work_folder.hpp"

#include <cstdlib>

#include "base/error.hpp"
#include "os/platform_file.hpp"
#include "os/platform_process.hpp"

namespace thq::data {

std::filesystem::path resolveWorkFolder(const std::optional<std::filesystem::path>& given) {
    // An empty path counts as not given, so the choice falls to HTEMP, then to the platform
    // default.
    if (given && !given->empty()) return *given;
    if (auto env = platform::environmentPath("HTEMP")) return *env;
    return platform::defaultWorkFolder();
}

void requireWorkFolder(platform::FileSystem& files, const std::filesystem::path& folder) {
    if (files.isDirectory(folder)) return;
    const std::string shown = platform::displayPath(folder);
    // Something else under that name gets its own message instead of "no existe".
    if (files.pathExists(folder)) {
        throw Error(ErrorKind::InputOutput,
                    fileMessage(shown,
                                "es un archivo, no una carpeta: la carpeta de trabajo "
                                "tiene que ser una carpeta"));
    }
    throw Error(ErrorKind::InputOutput, fileMessage(shown, "la carpeta de trabajo no existe"));
}

}  // namespace thq::data

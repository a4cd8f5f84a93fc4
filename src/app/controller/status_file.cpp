/*
 * Locates the status file beside the executable and writes one integer into it through the ini
 * editor.
 */
#include "app/controller/status_file.hpp"

#include <string>

#include "app/controller/ini_file.hpp"

namespace thq::app {

std::filesystem::path statusFilePath(const std::filesystem::path& executableFolder) {
    return executableFolder / kStatusFileName;
}

void writeTransformStatus(const std::filesystem::path& statusFile, std::int32_t status) {
    // std::to_string gives "-1" for -1. Every other line of the file is kept as it is.
    writeIniValue(statusFile, kStatusSection, kStatusKey, std::to_string(status));
}

}  // namespace thq::app

#pragma once
// The names this program gives its own files and folders. Everything whose name starts with
// ".transhoralis-" is ours, in any folder: the plan of a table swap, the staging and backup
// folders of an export, the temporary files of saves. The repair of a work folder clears such
// names away, so nothing a user asks for may take one.
#include <string_view>

namespace thq::data {

inline constexpr std::string_view kReservedPrefix = ".transhoralis-";

inline bool isReservedName(std::string_view fileName) {
    return fileName.starts_with(kReservedPrefix);
}

}  // namespace thq::data

#pragma once
// The platform's side of files that is no file system's: the temporary folder, paths for
// messages, the default work folder, the clock and the system's error texts. One
// implementation per platform (platform_file_posix.cpp, platform_file_win32.cpp), which
// also holds the platform's FileSystem (file_system.hpp); nothing else in the core touches
// the operating system's file calls.
#include <cstdint>
#include <filesystem>
#include <string>

#include "os/file_system.hpp"

namespace thq::platform {

// The folder for scratch work that no one else needs to see: TMPDIR (TMP, TEMP on Windows),
// else the system's. Throws, in Spanish and naming the folder and where it came from, when it
// does not exist.
std::filesystem::path temporaryFolder();

// Path as UTF-8 for messages.
std::string displayPath(const std::filesystem::path& path);

// C:\HTEMP on Windows; $HOME/HTEMP elsewhere.
std::filesystem::path defaultWorkFolder();

// Today's date on the local clock (for the tables' last-update date).
struct CalendarDate {
    int year = 1900;
    int month = 1;  // 1..12
    int day = 1;    // 1..31
};
CalendarDate localToday();

// A system error code (errno on POSIX, GetLastError on Windows) as the Spanish text that
// follows the action in a message ("no se puede escribir: no queda espacio en el disco"). The
// common file-system failures have texts of their own; any other code gives the system's own
// text with its number.
std::string systemErrorText(std::uint32_t code);
// An error number of the C library (errno, on every platform) as the same kind of text. POSIX
// systemErrorText() is this; both read from one table of Spanish words.
std::string errnoText(int error);
}  // namespace thq::platform

/*
 * Windows versions of the process helpers. Arguments come from the wide command line rather than
 * from argv and are turned into UTF-8, and environment variables are read through the wide API. A
 * ConsoleOutput puts stdout and stderr in binary mode and the console in UTF-8 for as long as it
 * lives, and puts the old code page back when it ends.
 */
#ifdef _WIN32
#include <windows.h>
// after windows.h
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <cstdio>
#include <cstring>
#include <cwchar>

#include "os/platform_process.hpp"

namespace thq::platform {
namespace {

// Two calls: the first measures and the second converts into a string of exactly that size; no
// terminating zero is involved because the length is passed.
std::string utf8FromWide(const wchar_t* text, std::size_t length) {
    if (length == 0) return {};
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), nullptr, 0,
                                        nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), out.data(), n, nullptr,
                          nullptr);
    return out;
}

}  // namespace

// Index 0 of the wide command line is the program itself, so copying starts at 1.
std::vector<std::string> programArguments(int, char**) {
    std::vector<std::string> arguments;
    int count = 0;
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (wide == nullptr) return arguments;
    for (int i = 1; i < count; ++i)
        arguments.push_back(utf8FromWide(wide[i], std::wcslen(wide[i])));
    ::LocalFree(wide);
    return arguments;
}

std::optional<std::filesystem::path> environmentPath(const char* name) {
    const std::wstring wideName(name, name + std::strlen(name));  // names are ASCII
    const DWORD size = ::GetEnvironmentVariableW(wideName.c_str(), nullptr, 0);
    // The first call reports the size with its terminating zero, so 1 or less means the variable
    // is missing or empty, both answered with nullopt.
    if (size <= 1) return std::nullopt;
    std::wstring value(size, L'\0');
    const DWORD length = ::GetEnvironmentVariableW(wideName.c_str(), value.data(), size);
    // A length not below the measured size means the value grew between the two calls; it is then
    // treated as absent.
    if (length == 0 || length >= size) return std::nullopt;
    value.resize(length);
    return std::filesystem::path(value);
}

bool environmentIsEmpty(const char* name) {
    const std::wstring wideName(name, name + std::strlen(name));  // names are ASCII
    wchar_t value[1];
    // An empty value takes no room but its terminating zero; a missing one says so.
    ::SetLastError(ERROR_SUCCESS);
    const DWORD size = ::GetEnvironmentVariableW(wideName.c_str(), value, 1);
    return size == 0 && ::GetLastError() != ERROR_ENVVAR_NOT_FOUND;
}

ConsoleOutput::ConsoleOutput() {
    // Flushing first lets text already buffered go out in the old mode before the mode changes.
    std::fflush(stdout);
    std::fflush(stderr);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    savedCodePage_ = ::GetConsoleOutputCP();
    // GetConsoleOutputCP gives 0 when there is no console, and then the code page is neither
    // changed here nor restored by the destructor.
    if (savedCodePage_ != 0) ::SetConsoleOutputCP(CP_UTF8);
}

ConsoleOutput::~ConsoleOutput() {
    std::fflush(stdout);
    std::fflush(stderr);
    if (savedCodePage_ != 0) ::SetConsoleOutputCP(savedCodePage_);
}

}  // namespace thq::platform
#endif  // _WIN32

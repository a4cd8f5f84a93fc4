#include <cstdlib>

#include "os/platform_process.hpp"

namespace thq::platform {

std::vector<std::string> programArguments(int argc, char** argv) {
    return argc > 1 ? std::vector<std::string>(argv + 1, argv + argc) : std::vector<std::string>{};
}

std::optional<std::filesystem::path> environmentPath(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') return std::nullopt;
    return std::filesystem::path(value);
}

bool environmentIsEmpty(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value == '\0';
}

// POSIX streams write bytes as they are; the terminal decides how to show them.
ConsoleOutput::ConsoleOutput() = default;
ConsoleOutput::~ConsoleOutput() = default;

}  // namespace thq::platform

/*
 * Reads the command line's two parameters: the first gives the direction, the second the host
 * window's handle. Both lookups require exactly two parameters.
 */
#include "app/controller/run_modes.hpp"

#include "base/text.hpp"

namespace thq::app {

Direction directionOf(std::string_view parameter) {
    const std::string lowered = text::lowerAscii(parameter);
    if (lowered == "importar") return Direction::Import;
    if (lowered == "exportar") return Direction::Export;
    return Direction::None;
}

Direction requestedRun(const std::vector<std::string>& parameters) {
    // One or three parameters mean no run, whatever the first says.
    if (parameters.size() != 2) return Direction::None;
    return directionOf(parameters[0]);
}

std::uint32_t hostHandleOf(std::string_view parameter) {
    std::string withPrefix = "$";
    withPrefix += parameter;
    // The "$" makes the integer conversion read hexadecimal: "1A2B" becomes "$1A2B", that is 6699.
    return static_cast<std::uint32_t>(text::toInt32(text::utf8ToCp1252(withPrefix)));
}

std::optional<std::uint32_t> hostWindowOf(const std::vector<std::string>& parameters) {
    // The direction is not checked here; two parameters alone make the second one a handle.
    if (parameters.size() != 2) return std::nullopt;
    return hostHandleOf(parameters[1]);
}

}  // namespace thq::app

/*
 * Answers host-window queries for window systems that cannot tell: both always return no answer.
 */
#include "app/qt/host_window_size.hpp"

namespace thq::app {

std::optional<QSize> hostClientSize(std::uint32_t) { return std::nullopt; }

std::optional<bool> hostWindowExists(std::uint32_t) { return std::nullopt; }

}  // namespace thq::app

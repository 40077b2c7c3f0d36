#pragma once
// The speed a serial line runs at, as the host last set it on the pseudo-terminal.

#include <cstdint>
#include <optional>

namespace sim {

// The output speed of the terminal `fd` in baud, custom speeds included; nothing when it cannot
// be read.
std::optional<uint32_t> LineSpeedOf(int fd);

}  // namespace sim

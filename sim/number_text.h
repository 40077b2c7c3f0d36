#pragma once
// Unsigned numbers as the command line gives them: decimal, or hexadecimal with a 0x prefix.

#include <cstdint>
#include <string>

namespace sim {

// True when `text` is a whole number not above `max`; the value goes to `out`.
bool ParseNumber(const std::string& text, uint32_t max, uint32_t& out);

}  // namespace sim

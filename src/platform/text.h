#pragma once
// Small text helpers shared by every layer.

#include <cstdint>
#include <string>

namespace platform {

// Decimal text of v with at least two digits: 0 gives "00", 7 gives "07", 2024 gives "2024".
std::string TwoDigits(uint16_t v);

// One byte of the single-byte Cyrillic code page (Windows-1251) as UTF-8 text.
std::string Cp1251ToUtf8(uint8_t byte);

}  // namespace platform

#pragma once
// Whole-file reads and writes. Writes go to a temporary file in the target's folder first and are
// renamed over the target, so a failure never leaves a partial file behind.

#include <cstdint>
#include <string>
#include <vector>

namespace sim {

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& error);
bool WriteFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes,
                         std::string& error);

}  // namespace sim

#pragma once
// Firmware image files (.rom) for the simulated device: N blocks of 4096 bytes followed by a
// 7-byte trailer: DeviceType (1), DeviceVersion (2, little-endian), BaseAddress (4, little-endian).
// Block i belongs at program address BaseAddress + 0x80000000 + 4096 i (32 bits, carry dropped).

#include <cstdint>
#include <string>
#include <vector>

namespace sim {

constexpr uint32_t kDefaultRomSeed = 1;
constexpr uint32_t kDefaultBaseAddress = 0x1D000000;  // blocks go to 0x9D000000 on

// Block `index` of the firmware made with `seed`: 4096 pseudo-random bytes, the same on every run
// and every platform.
std::vector<uint8_t> FirmwareBlock(uint32_t index, uint32_t seed = kDefaultRomSeed);

// Program-memory address of block `index` of an image based at `baseAddress`.
uint32_t BlockAddress(uint32_t baseAddress, uint32_t index);

// The whole file: `blocks` firmware blocks, then the trailer.
std::vector<uint8_t> MakeRomImage(uint8_t deviceType, uint16_t deviceVersion, uint32_t blocks,
                                  uint32_t baseAddress, uint32_t seed = kDefaultRomSeed);

// Writes MakeRomImage(...) to `path` whole, through a temporary file and a rename. Returns false
// and fills `error` (when given) on failure; no partial file is left.
bool WriteRomFile(const std::string& path, uint8_t deviceType, uint16_t deviceVersion,
                  uint32_t blocks, uint32_t baseAddress, uint32_t seed = kDefaultRomSeed,
                  std::string* error = nullptr);

}  // namespace sim

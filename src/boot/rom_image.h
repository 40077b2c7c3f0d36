#pragma once
// A firmware image file (".rom"): the program image in blocks of 4096 bytes, then a 7-byte
// trailer, little-endian: DeviceType (byte), DeviceVersion (word), BaseAddress (double word).
// Only whole blocks are sent; the bytes behind the last whole block never are. Block i goes to
// BaseAddress + 0x80000000 + 4096 × i, in 32 bits.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace boot {

inline constexpr size_t kRomTrailerBytes = 7;

struct RomImage {
  std::vector<uint8_t> Bytes;  // the whole file
  uint8_t DeviceType = 0;
  uint16_t DeviceVersion = 0;
  uint32_t BaseAddress = 0;

  size_t BlockCount() const;
  const uint8_t* Block(size_t i) const;
  uint32_t BlockAddress(size_t i) const;
};

// Reads a file whole; throws FileError, naming the file and the reason, when it cannot be read.
std::vector<uint8_t> ReadWholeFile(const std::string& path);

// The image with its trailer read; nothing when the file is shorter than the trailer.
std::optional<RomImage> ParseRomImage(std::vector<uint8_t> bytes);

}  // namespace boot

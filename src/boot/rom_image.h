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
// The longest firmware file read. The upload addresses program memory with bit 31 of BaseAddress
// inverted: through one of the processor's two 512 MiB kernel windows (0x80000000 and
// 0xA0000000), each of which shows its whole physical address space. An image of more than 512 MiB
// would address some memory twice, so a file holds at most 131072 blocks of 4096 bytes, and less
// than a block behind them (the trailer, or a part block that is never sent).
inline constexpr uint64_t kRomMaxBlocks = (uint64_t{1} << 29) / 4096;
inline constexpr uint64_t kRomFileMaxBytes = kRomMaxBlocks * 4096 + 4095;

struct RomImage {
  std::vector<uint8_t> Bytes;  // the whole file
  uint8_t DeviceType = 0;
  uint16_t DeviceVersion = 0;
  uint32_t BaseAddress = 0;

  size_t BlockCount() const;
  const uint8_t* Block(size_t i) const;
  uint32_t BlockAddress(size_t i) const;
};

// Why a file of `size` bytes is no firmware image, in the user's words: shorter than its trailer,
// or not whole 4096-byte blocks and the 7-byte trailer (a file cut short, or padded), or no block
// at all. Nothing when its length is right. Such a file is refused before anything is sent: its
// last part block would be dropped in silence, and with no block the upload would write nothing
// new and still mark the settings for the reset.
std::optional<std::string> RomLengthProblem(uint64_t size);

// The image with its trailer read; nothing when RomLengthProblem refuses its length.
std::optional<RomImage> ParseRomImage(std::vector<uint8_t> bytes);

}  // namespace boot

/*
 * Reads a firmware file's 7-byte trailer and addresses its 4096-byte blocks. RomLengthProblem
 * judges the length, and ParseRomImage refuses whatever it rejects. A parsed RomImage therefore
 * holds at least one whole block followed by exactly the trailer.
 */
#include "rom_image.h"

#include "boot_texts.h"
#include "commands.h"

namespace boot {

size_t RomImage::BlockCount() const {
  return Bytes.size() / kBlockBytes;
}

const uint8_t* RomImage::Block(size_t i) const {
  return Bytes.data() + i * kBlockBytes;
}

uint32_t RomImage::BlockAddress(size_t i) const {
  // Adding 0x80000000 in 32 bits inverts bit 31: the device's program memory seen through its
  // other address window. The carry is dropped.
  return static_cast<uint32_t>(BaseAddress + 0x80000000u + kBlockBytes * i);
}

std::optional<std::string> RomLengthProblem(uint64_t size) {
  if (size < kRomTrailerBytes) return std::string(texts::kFirmwareTooShort);
  const uint64_t blocks = (size - kRomTrailerBytes) / kBlockBytes;
  // For example, 8199 bytes gives blocks = 8192/4096 = 2, and 2·4096+7 = 8199, so it is accepted.
  // 8200 bytes gives the same 2 blocks but fails, and the message offers 8199 or 12295.
  if (blocks >= 1 && size == blocks * kBlockBytes + kRomTrailerBytes) return std::nullopt;
  const std::string length = texts::kFirmwareLength + std::to_string(size);
  if (blocks == 0) return length + texts::kFirmwareNoBlock;
  return length + texts::kFirmwareNotWholeBlocks +
         std::to_string(blocks * kBlockBytes + kRomTrailerBytes) + texts::kFirmwareOr +
         std::to_string((blocks + 1) * kBlockBytes + kRomTrailerBytes) + ".";
}

std::optional<RomImage> ParseRomImage(std::vector<uint8_t> bytes) {
  if (RomLengthProblem(bytes.size())) return std::nullopt;
  RomImage image;
  const uint8_t* t = bytes.data() + bytes.size() - kRomTrailerBytes;
  image.DeviceType = t[0];
  image.DeviceVersion = static_cast<uint16_t>(t[1] | t[2] << 8);
  image.BaseAddress = static_cast<uint32_t>(t[3]) | static_cast<uint32_t>(t[4]) << 8 |
                      static_cast<uint32_t>(t[5]) << 16 | static_cast<uint32_t>(t[6]) << 24;
  image.Bytes = std::move(bytes);
  return image;
}

}  // namespace boot

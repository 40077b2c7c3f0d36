/*
 * Builds a firmware image that is the same on every run: each block comes from a Mersenne Twister
 * seeded with the seed and the block index. MakeRomImage concatenates blocks 0 to blocks-1 and
 * appends the trailer. WriteRomFile passes the image to WriteFileAtomically and copies its message
 * into `error` only when a pointer is given.
 */
#include "rom_file.h"

#include <random>

#include "bootloader.h"
#include "file_util.h"
#include "frame_codec.h"

namespace sim {

std::vector<uint8_t> FirmwareBlock(uint32_t index, uint32_t seed) {
  // std::mt19937's output sequence is fixed by the language, unlike the distributions'.
  std::seed_seq seq{seed, index};
  std::mt19937 random(seq);
  std::vector<uint8_t> block;
  // Each draw adds four bytes, so a 4096-byte block takes 1024 draws.
  block.reserve(kBlockSize);
  while (block.size() < kBlockSize) AppendU32(block, static_cast<uint32_t>(random()));
  return block;
}

uint32_t BlockAddress(uint32_t baseAddress, uint32_t index) {
  // Unsigned sums wrap modulo 2^32; with the default base 0x1D000000, block 2 lands at 0x9D002000.
  return baseAddress + 0x80000000u + static_cast<uint32_t>(kBlockSize) * index;
}

std::vector<uint8_t> MakeRomImage(uint8_t deviceType, uint16_t deviceVersion, uint32_t blocks,
                                  uint32_t baseAddress, uint32_t seed) {
  std::vector<uint8_t> image;
  // Seven extra bytes hold the trailer; widening to size_t keeps blocks times 4096 from wrapping
  // in 32 bits.
  image.reserve(size_t{blocks} * kBlockSize + 7);
  for (uint32_t i = 0; i < blocks; ++i) {
    const std::vector<uint8_t> block = FirmwareBlock(i, seed);
    image.insert(image.end(), block.begin(), block.end());
  }
  image.push_back(deviceType);
  AppendU16(image, deviceVersion);
  AppendU32(image, baseAddress);
  return image;
}

bool WriteRomFile(const std::string& path, uint8_t deviceType, uint16_t deviceVersion,
                  uint32_t blocks, uint32_t baseAddress, uint32_t seed, std::string* error) {
  std::string message;
  const bool ok = WriteFileAtomically(
      path, MakeRomImage(deviceType, deviceVersion, blocks, baseAddress, seed), message);
  if (!ok && error != nullptr) *error = message;
  return ok;
}

}  // namespace sim

// The ".rom" reader: the fuzzer's bytes are the whole file. Checked besides memory and undefined
// behaviour: the trailer's fields are the file's last 7 bytes, every block lies inside the file and
// is read whole, and each block's address is BaseAddress + 0x80000000 + 4096 × i in 32 bits.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <vector>

#include "commands.h"
#include "require.h"
#include "rom_image.h"

namespace {

uint32_t LittleEndian(const uint8_t* p, int count) {
  uint32_t value = 0;
  for (int i = count - 1; i >= 0; --i) value = value << 8 | p[i];
  return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::optional<boot::RomImage> image =
      boot::ParseRomImage(std::vector<uint8_t>(data, data + size));
  if (!image) {
    Require(size < boot::kRomTrailerBytes);
    return 0;
  }
  Require(image->Bytes.size() == size);
  const uint8_t* trailer = data + size - boot::kRomTrailerBytes;
  Require(image->DeviceType == trailer[0]);
  Require(image->DeviceVersion == LittleEndian(trailer + 1, 2));
  Require(image->BaseAddress == LittleEndian(trailer + 3, 4));

  const size_t blocks = image->BlockCount();
  Require(blocks * boot::kBlockBytes <= size);
  Require((blocks + 1) * boot::kBlockBytes > size);
  uint32_t address = image->BaseAddress + 0x80000000u;
  for (size_t i = 0; i < blocks; ++i, address += boot::kBlockBytes) {
    Require(image->BlockAddress(i) == address);
    const uint8_t* block = image->Block(i);
    // Reads the whole block, so that a block reaching past the file shows as a memory error.
    uint32_t sum = 0;
    for (size_t k = 0; k < boot::kBlockBytes; ++k) sum += block[k];
    uint32_t expected = 0;
    for (size_t k = 0; k < boot::kBlockBytes; ++k) expected += data[i * boot::kBlockBytes + k];
    Require(sum == expected);
  }
  return 0;
}

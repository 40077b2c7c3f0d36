/*
 * Builds, reads and maintains the settings memory. FactorySettings lays out page 0, zeroes the
 * reset-marker bytes, writes the FAT and fills and seals seven entries. ReadFat reads the table
 * back, and SealEntry recomputes an entry's trailing checksum after its data changes.
 * LoadSettingsImage accepts a file only when its size fits the page grid.
 */
#include "settings_layout.h"

#include <algorithm>

#include "file_util.h"
#include "frame_codec.h"

namespace sim {
namespace {

// Lengths of the factory entries; they run one after the other from address 128.
constexpr uint16_t kFactoryEntryLengths[] = {36, 74, 100, 260, 52, 148, 420};
constexpr uint16_t kFirstEntryAddress = 128;

// Page 0 bytes 0-15: an identification text the upload reads and writes back unchanged.
constexpr char kPage0Text[] = "PIC32SIM-SETTING";

}  // namespace

// The sum wraps modulo 2^32; for example, bytes 1, 2 and 255 give 258.
uint32_t EntryChecksum(const uint8_t* data, size_t count) {
  uint32_t sum = 0;
  for (size_t i = 0; i < count; ++i) sum += data[i];
  return sum;
}

std::vector<uint8_t> FactorySettings(uint16_t fatVersion, size_t size) {
  // Sizes below 4096 are raised to 4096, so every fixed address used below is in range, and every
  // byte not written stays 0xFF.
  std::vector<uint8_t> memory(std::max(size, kSettingsMemorySize), kErasedByte);
  std::copy(kPage0Text, kPage0Text + 16, memory.begin());
  // Zeros differ from 00 55 FF AA, so HasResetMarker is false on factory contents.
  std::fill_n(memory.begin() + kResetMarkerAddress, 4, 0x00);

  // Clears addresses 32 to 127, so unused pairs read as zero.
  std::fill_n(memory.begin() + kFatAddress, 96, 0x00);
  const int32_t count = static_cast<int32_t>(std::size(kFactoryEntryLengths));
  WriteU32(&memory[kFatAddress], static_cast<uint32_t>(count));
  WriteU16(&memory[kFatAddress + kFatVersionOffset], fatVersion);

  // Entries are packed back to back: the first starts at 128, the second at 164 and the third at
  // 238.
  uint16_t address = kFirstEntryAddress;
  for (int32_t i = 1; i <= count; ++i) {
    const FatEntry entry{address, kFactoryEntryLengths[i - 1]};
    WriteU16(&memory[kFatAddress + 4 * i], entry.address);
    WriteU16(&memory[kFatAddress + 4 * i + 2], entry.length);
    // Fills all but the last four bytes; for entry 1, byte 0 is 1*29+0+3 = 32, and larger values
    // wrap to 8 bits.
    for (size_t j = 0; j + 4 < entry.length; ++j) {
      memory[entry.address + j] = static_cast<uint8_t>(i * 29 + j * 7 + 3);
    }
    SealEntry(memory, entry);
    address = static_cast<uint16_t>(address + entry.length);
  }
  return memory;
}

std::vector<FatEntry> ReadFat(const std::vector<uint8_t>& memory) {
  std::vector<FatEntry> entries;
  // A memory too short for the FAT area yields no entries instead of reading past its end.
  if (memory.size() < kFatAddress + 96) return entries;
  // Read as signed, so a count of 0 or one with the top bit set gives no entries, and a count
  // above 13 is capped.
  const auto count = static_cast<int32_t>(ReadU32(&memory[kFatAddress]));
  for (int32_t i = 1; i <= std::min(count, kMaxFatEntries); ++i) {
    entries.push_back(
        {ReadU16(&memory[kFatAddress + 4 * i]), ReadU16(&memory[kFatAddress + 4 * i + 2])});
  }
  return entries;
}

void SealEntry(std::vector<uint8_t>& memory, const FatEntry& entry) {
  const size_t end = static_cast<size_t>(entry.address) + entry.length;
  // The end is computed in size_t, so address plus length cannot wrap at 16 bits; entries shorter
  // than 4 bytes have no room for a checksum.
  if (entry.length < 4 || end > memory.size()) return;
  const size_t dataLength = entry.length - 4u;
  WriteU32(&memory[entry.address + dataLength], EntryChecksum(&memory[entry.address], dataLength));
}

bool HasResetMarker(const std::vector<uint8_t>& memory) {
  return memory.size() >= kResetMarkerAddress + 4 &&
         std::equal(std::begin(kResetMarker), std::end(kResetMarker),
                    memory.begin() + kResetMarkerAddress);
}

bool LoadSettingsImage(const std::string& path, std::vector<uint8_t>& image, std::string& error) {
  std::vector<uint8_t> bytes;
  if (!ReadWholeFile(path, kMaxSettingsMemorySize, bytes, error)) {
    error = "settings image: " + error;
    return false;
  }
  // For example, 4100 bytes fails because it is not a multiple of 32, while 4128 passes.
  if (bytes.size() < kSettingsMemorySize || bytes.size() > kMaxSettingsMemorySize ||
      bytes.size() % kSettingsPageSize != 0) {
    error = "settings image " + path + " is " + std::to_string(bytes.size()) +
            " bytes; it must be a multiple of 32 from 4096 to 65536";
    return false;
  }
  image = std::move(bytes);
  return true;
}

}  // namespace sim

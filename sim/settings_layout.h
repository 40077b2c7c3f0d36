#pragma once
// The device's settings memory: page 0 (addresses 0-31) with the reset marker in bytes 16-19, the
// table of settings entries (FAT) in pages 1-3 (addresses 32-127), and the entries themselves.
//
// FAT, at offsets from address 32: int32 EntryCount at 0; for entry i = 1..EntryCount the pair
// uint16 EntryAddress at 4i and uint16 EntryLength at 4i+2; uint16 FatVersion at 56. Each entry
// ends in a 4-byte checksum of its other bytes (see EntryChecksum), kept by the device.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace sim {

constexpr size_t kSettingsPageSize = 32;
constexpr size_t kSettingsMemorySize = 4096;      // pages 0..127
constexpr size_t kMaxSettingsMemorySize = 65536;  // addresses on the line are 16 bits
constexpr uint32_t kFatAddress = 32;
constexpr uint32_t kFatVersionOffset = 56;
constexpr int32_t kMaxFatEntries = 13;  // entry 14's pair would overlap FatVersion
constexpr uint32_t kResetMarkerAddress = 16;
constexpr uint8_t kResetMarker[4] = {0x00, 0x55, 0xFF, 0xAA};
constexpr uint16_t kDefaultFatVersion = 0x0101;
constexpr uint8_t kErasedByte = 0xFF;

struct FatEntry {
  uint16_t address = 0;
  uint16_t length = 0;  // including the 4-byte checksum at the entry's end
};

// The 32-bit sum of the bytes, as stored little-endian in an entry's last 4 bytes.
uint32_t EntryChecksum(const uint8_t* data, size_t count);

// Factory contents of a settings memory of `size` bytes (at least kSettingsMemorySize): a fixed
// page 0, a FAT of seven entries from address 128 on, deterministic entry data with valid
// checksums, and erased bytes (FF) everywhere else.
std::vector<uint8_t> FactorySettings(uint16_t fatVersion, size_t size = kSettingsMemorySize);

// The entries of the FAT held in `memory`: EntryCount clamped to 0..kMaxFatEntries.
std::vector<FatEntry> ReadFat(const std::vector<uint8_t>& memory);

// Writes the checksum of the entry at [address, address + length) into its last 4 bytes.
// Does nothing for entries shorter than 4 bytes or reaching beyond `memory`.
void SealEntry(std::vector<uint8_t>& memory, const FatEntry& entry);

// True when bytes 16-19 of `memory` hold 00 55 FF AA.
bool HasResetMarker(const std::vector<uint8_t>& memory);

// Loads a settings image: the raw bytes of settings memory from address 0, a multiple of 32 bytes
// between kSettingsMemorySize and kMaxSettingsMemorySize long. False with `error` otherwise.
bool LoadSettingsImage(const std::string& path, std::vector<uint8_t>& image, std::string& error);

}  // namespace sim

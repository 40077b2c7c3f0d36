#pragma once
// Offline reports on the step's files, for a technician who wants to know what a file holds before
// it goes near a device: a firmware image (".rom"), a settings file (".brev"), and the differences
// between two settings files. Pure functions over the file's bytes.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "rom_image.h"
#include "settings_file.h"

namespace boot {

struct RomReport {
  bool valid = false;  // false: the file's length is refused (problem says why)
  std::string problem;
  size_t fileBytes = 0;
  uint8_t deviceType = 0;
  uint16_t deviceVersion = 0;
  uint32_t baseAddress = 0;
  uint32_t chunkSize = 0;                // LoadBlockChunk size a device of this version takes
  std::vector<uint32_t> blockAddresses;  // where each whole block goes, in order
  // The bytes behind the last whole block, which are never sent (the trailer among them).
  size_t unsentOffset = 0;
  size_t unsentBytes = 0;
};
RomReport DescribeRomFile(const std::vector<uint8_t>& bytes);

struct SettingsEntryReport {
  int number = 0;  // from 1
  uint16_t address = 0;
  uint16_t length = 0;
  // The entry's data (all but its last 4 bytes) lies within the file.
  bool insideFile = false;
};

struct SettingsReport {
  bool valid = false;  // false: too short for its version word and table of entries
  size_t fileBytes = 0;
  uint16_t deviceVersion = 0;
  int32_t entryCount = 0;
  uint16_t fatVersion = 0;
  std::vector<SettingsEntryReport> entries;  // the first entryCount, at most kMaxFatEntries
  // Why a restore refuses the file whatever the device, checked against the file's own table
  // (RestoreRefusal); nothing when it would write it into a device with the same table. A restore
  // also needs the device's DeviceVersion and FatVersion to equal the file's.
  std::optional<std::string> refusal;
};
SettingsReport DescribeSettingsFile(const std::vector<uint8_t>& bytes);

// How entry `number` of two settings files differs.
struct EntryDifference {
  enum class Kind {
    kPlace,  // the tables give it another address or length
    kData,   // same place, other bytes
    kOnlyInA,
    kOnlyInB,
  };
  int number = 0;
  Kind kind = Kind::kData;
  FatEntry a;
  FatEntry b;
  // kData: the settings-memory address of the first differing byte, and how many differ.
  uint16_t firstAddress = 0;
  size_t differingBytes = 0;
  // kData: one file ends inside the entry before the other does; only the bytes both hold were
  // compared.
  bool truncated = false;
};

struct SettingsDiff {
  uint16_t versionA = 0, versionB = 0;
  uint16_t fatVersionA = 0, fatVersionB = 0;
  int32_t countA = 0, countB = 0;
  std::vector<EntryDifference> entries;  // in entry order; entries that are equal are left out
  bool Same() const {
    return versionA == versionB && fatVersionA == fatVersionB && countA == countB &&
           entries.empty();
  }
};
// Compares the version words, the tables and the data of every entry (without its last 4 bytes,
// the device's checksum of the data), for entries 1 to the larger count (at most 23).
SettingsDiff DiffSettingsFiles(const SettingsFile& a, const SettingsFile& b);

}  // namespace boot

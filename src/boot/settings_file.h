#pragma once
// The settings file (".brev"): one copy of a device's user settings.
//
//   offset 0, 2 bytes   DeviceVersion of the device at the backup, little-endian, plain
//   offset 2, the rest  the settings image (settings pages 1 to 127: memory addresses 32 to 4095),
//                       each byte k XORed with SettingsScramble[k mod 4096]
//
// The image's first 96 bytes are the device's table of settings entries (FAT):
//   0: EntryCount (signed 32-bit); 4 i: EntryAddress of entry i (16-bit), 4 i + 2: EntryLength
//   (16-bit, including 4 bytes at its end that are never transferred); 56: FatVersion (16-bit).
// The data of the entry at memory address a lies at image position a − 32.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace boot {

inline constexpr size_t kScrambleBytes = 4096;
extern const std::array<uint8_t, kScrambleBytes> SettingsScramble;

inline constexpr uint16_t kFirstImagePage = 1;
inline constexpr uint16_t kLastImagePage = 127;
inline constexpr size_t kSettingsImageBytes = 4064;  // pages 1 to 127
inline constexpr size_t kSettingsFileHeaderBytes = 2;
inline constexpr size_t kSettingsFileBytes = kSettingsFileHeaderBytes + kSettingsImageBytes;
inline constexpr uint16_t kImageStartAddress = 32;  // settings-memory address of image byte 0
// The longest settings file read: its header and the settings memory that the table's 16-bit
// addresses reach, addresses 32 to 65535 (65506 bytes). An entry can lie nowhere behind that.
inline constexpr size_t kSettingsFileMaxBytes =
    kSettingsFileHeaderBytes + 65536 - kImageStartAddress;
// Addresses and lengths on the line are 16 bits wide.
inline constexpr size_t kSettingsAddressSpace = 0x10000;

inline constexpr size_t kFatBytes = 96;  // pages 1 to 3
inline constexpr size_t kFatHeaderBytes = 64;
inline constexpr size_t kFatVersionOffset = 56;
inline constexpr uint16_t kFatPages = 3;
// Entry 24's pair would lie behind the 96 bytes of the table.
inline constexpr int32_t kMaxFatEntries = 23;
inline constexpr uint16_t kEntryTailBytes = 4;  // the end of an entry that is never transferred

inline constexpr char kSettingsExtension[] = ".brev";

// XORs `count` bytes with the table, position k with SettingsScramble[k mod 4096]; scrambling and
// unscrambling are the same operation.
void Scramble(uint8_t* data, size_t count);

struct LocalDateTime {
  int year = 0;
  int month = 0;   // 1 to 12
  int day = 0;     // 1 to 31
  int hour = 0;    // 0 to 23
  int minute = 0;  // 0 to 59
};
LocalDateTime NowLocal();
// "2021.03.05 09:07": the year with no leading zeros, the rest with two digits; no seconds.
std::string DateTimeText(const LocalDateTime& when);
// The name without extension: DateTimeText with ".", ":" and " " turned into "_"
// (2021_03_05_09_07).
std::string SettingsFileStem(const LocalDateTime& when);

// The whole file: the version word, then the scrambled image.
std::vector<uint8_t> BuildSettingsFile(uint16_t deviceVersion, const std::vector<uint8_t>& image);

struct SettingsFile {
  uint16_t DeviceVersion = 0;
  std::vector<uint8_t> Image;  // unscrambled; the file's length minus 2 bytes
};
// Nothing when the file is too short to hold its version word and the whole table of entries.
std::optional<SettingsFile> ParseSettingsFile(const std::vector<uint8_t>& bytes);

// Fields of a table of entries (at least kFatBytes long).
struct FatEntry {
  uint16_t address = 0;
  uint16_t length = 0;
};
int32_t FatEntryCount(const uint8_t* fat);
uint16_t FatVersion(const uint8_t* fat);
// Entry i, counted from 1; i at most kMaxFatEntries.
FatEntry FatEntryAt(const uint8_t* fat, int i);

// Why a restore of `file` into a device whose table is `deviceFat` (kFatBytes) must be refused, or
// nothing when every entry it would write is sound: the number of entries used no larger than 23,
// both addresses at least 32, both lengths at least 4, the device's entry inside the 16-bit address
// space, the file's bytes of each entry wholly inside its image. The text is for a technician
// reading a report (English).
std::optional<std::string> RestoreRefusal(const SettingsFile& file, const uint8_t* deviceFat);

// Why the file's own table of entries is damaged, whatever the device: an EntryCount below 1 (no
// setting to restore; an erased or overwritten count reads negative), more entries than a table
// holds, or an entry of its own that RestoreRefusal refuses against the file's own table (its data
// outside the file). Nothing for a sound table. English, for a report, like RestoreRefusal.
std::optional<std::string> SettingsFileDamage(const SettingsFile& file);

}  // namespace boot

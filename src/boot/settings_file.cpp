/*
 * Encodes and decodes settings files and reads their table of entries. BuildSettingsFile writes a
 * 2-byte little-endian version word, then the image passed through Scramble. ParseSettingsFile
 * reverses both steps, since a XOR with the same key undoes itself. The table helpers read
 * little-endian fields from the image's first bytes. RestoreRefusal checks every entry a restore
 * would write, against both tables, before any write. SettingsFileDamage adds the count checks for
 * a file on its own.
 */
#include "settings_file.h"

#include <algorithm>
#include <ctime>

namespace boot {

namespace {

uint16_t Word(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | p[1] << 8);
}

std::string TwoDigitText(int value) {
  // Only the last two decimal digits are kept: 7 gives "07" and 123 gives "23".
  const char text[3] = {static_cast<char>('0' + value / 10 % 10),
                        static_cast<char>('0' + value % 10), 0};
  return text;
}

}  // namespace

void Scramble(uint8_t* data, size_t count) {
  // The key restarts at the image's first byte and repeats every kScrambleBytes, so building and
  // parsing must scramble from the same start.
  for (size_t k = 0; k < count; ++k) data[k] ^= SettingsScramble[k % kScrambleBytes];
}

LocalDateTime NowLocal() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  // In struct tm, tm_year counts from 1900 and tm_mon from 0, hence the offsets below.
  localtime_r(&now, &local);
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min};
}

std::string DateTimeText(const LocalDateTime& when) {
  return std::to_string(when.year) + "." + TwoDigitText(when.month) + "." + TwoDigitText(when.day) +
         " " + TwoDigitText(when.hour) + ":" + TwoDigitText(when.minute);
}

std::string SettingsFileStem(const LocalDateTime& when) {
  std::string name = DateTimeText(when);
  // DateTimeText yields digits, dots, a colon and a space, so the stem ends up as digits and
  // underscores only.
  std::replace_if(
      name.begin(), name.end(), [](char c) { return c == '.' || c == ':' || c == ' '; }, '_');
  return name;
}

std::vector<uint8_t> BuildSettingsFile(uint16_t deviceVersion, const std::vector<uint8_t>& image) {
  std::vector<uint8_t> file(kSettingsFileHeaderBytes + image.size());
  file[0] = static_cast<uint8_t>(deviceVersion & 0xFF);
  file[1] = static_cast<uint8_t>(deviceVersion >> 8);
  std::copy(image.begin(), image.end(), file.begin() + kSettingsFileHeaderBytes);
  Scramble(file.data() + kSettingsFileHeaderBytes, image.size());
  return file;
}

std::optional<SettingsFile> ParseSettingsFile(const std::vector<uint8_t>& bytes) {
  // Refusing anything shorter than the version word plus a whole table lets the table helpers read
  // kFatBytes from Image.
  if (bytes.size() < kSettingsFileHeaderBytes + kFatBytes) return std::nullopt;
  SettingsFile file;
  file.DeviceVersion = Word(bytes.data());
  file.Image.assign(bytes.begin() + kSettingsFileHeaderBytes, bytes.end());
  Scramble(file.Image.data(), file.Image.size());
  return file;
}

int32_t FatEntryCount(const uint8_t* fat) {
  // The count is assembled unsigned and then cast, so the bytes FF FF FF FF read as -1.
  return static_cast<int32_t>(static_cast<uint32_t>(fat[0]) | static_cast<uint32_t>(fat[1]) << 8 |
                              static_cast<uint32_t>(fat[2]) << 16 |
                              static_cast<uint32_t>(fat[3]) << 24);
}

uint16_t FatVersion(const uint8_t* fat) {
  return Word(fat + kFatVersionOffset);
}

FatEntry FatEntryAt(const uint8_t* fat, int i) {
  // Entry i's 4 bytes sit at offset 4·i, address word then length word; slot 0 holds the count, so
  // entries number from 1.
  return {Word(fat + 4 * i), Word(fat + 4 * i + 2)};
}

std::optional<std::string> SettingsFileDamage(const SettingsFile& file) {
  const int32_t count = FatEntryCount(file.Image.data());
  if (count < 0) return "EntryCount is " + std::to_string(count) + ": negative";
  if (count == 0) return "EntryCount is 0: the file holds no settings";
  return RestoreRefusal(file, file.Image.data());
}

std::optional<std::string> RestoreRefusal(const SettingsFile& file, const uint8_t* deviceFat) {
  const uint8_t* fileFat = file.Image.data();
  // Only entries that both tables list are checked, as Restore writes only those; a count of 0 or
  // less on either side leaves the loop empty.
  const int32_t count = std::min(FatEntryCount(fileFat), FatEntryCount(deviceFat));
  if (count > kMaxFatEntries) {
    return "the table lists " + std::to_string(count) + " entries; at most " +
           std::to_string(kMaxFatEntries) + " fit";
  }
  for (int i = 1; i <= count; ++i) {
    const FatEntry own = FatEntryAt(fileFat, i);
    const FatEntry device = FatEntryAt(deviceFat, i);
    const std::string entry = "entry " + std::to_string(i) + ": ";
    if (own.address < kImageStartAddress || device.address < kImageStartAddress) {
      return entry + "address below 32";
    }
    if (own.length < kEntryTailBytes || device.length < kEntryTailBytes) {
      return entry + "length below 4";
    }
    // Settings addresses are 16 bits wide: no byte of the device's entry lies past 0xFFFF.
    if (size_t{device.address} + device.length > kSettingsAddressSpace) {
      return entry + "the device's entry runs past address 0xFFFF";
    }
    // Both lengths are at least 4 by now, so for example lengths 20 and 12 send 12 − 4 = 8 bytes.
    const size_t send = std::min(own.length, device.length) - kEntryTailBytes;
    // own.address is at least 32 by now, so the offset cannot wrap.
    if (own.address - kImageStartAddress + send > file.Image.size()) {
      return entry + "its data lies beyond the end of the file";
    }
  }
  return std::nullopt;
}

}  // namespace boot

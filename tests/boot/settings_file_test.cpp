// The ".brev" file: layout, scrambling, naming, and the checks a restore makes of a file.

#include <gtest/gtest.h>

#include "settings_file.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Rebuilds the table by a 32-bit xorshift with shifts 13, 17 and 5, and keeps the top byte of the
// state after each step. The failing index is printed.
TEST(SettingsScramble, IsTheDocumentedXorshiftSequence) {
  // Regenerated from the rule in the table's source: a changed byte there would make every
  // existing backup unreadable.
  uint32_t s = 0x9E3779B9u;
  for (size_t i = 0; i < boot::kScrambleBytes; ++i) {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    ASSERT_EQ(boot::SettingsScramble[i], s >> 24) << i;
  }
}

// The bytes follow i*13+5, truncated to a byte, so neighbouring bytes differ. An image shifted by
// one position would fail the comparisons.
Bytes Image(size_t size) {
  Bytes image(size);
  for (size_t i = 0; i < size; ++i) image[i] = static_cast<uint8_t>(i * 13 + 5);
  return image;
}

TEST(SettingsFile, HeaderIsPlainAndTheImageScrambledFromTableByteZero) {
  const Bytes image = Image(boot::kSettingsImageBytes);
  const Bytes file = boot::BuildSettingsFile(0x8102, image);
  // 4066 is the 2-byte header plus the 4064-byte image; 4063 is the image's last index.
  ASSERT_EQ(file.size(), 4066u);
  // The device version is stored little-endian and is not scrambled: 0x8102 gives 02, then 81.
  EXPECT_EQ(file[0], 0x02);
  EXPECT_EQ(file[1], 0x81);
  // Image byte k sits at file offset k+2 and is XORed with table byte k, so the header uses no
  // table bytes.
  EXPECT_EQ(file[2], image[0] ^ boot::SettingsScramble[0]);
  EXPECT_EQ(file[4065], image[4063] ^ boot::SettingsScramble[4063]);
}

TEST(SettingsFile, RoundTripGivesTheSameVersionAndImage) {
  const Bytes image = Image(boot::kSettingsImageBytes);
  const auto parsed = boot::ParseSettingsFile(boot::BuildSettingsFile(0x1234, image));
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->DeviceVersion, 0x1234);
  EXPECT_EQ(parsed->Image, image);
}

TEST(SettingsFile, LongerFileIsUnscrambledToItsEndWithTheIndexWrappingAt4096) {
  // In an all-zero file, each unscrambled byte equals the table byte used on it. 4200 bytes give
  // an image of 4198 bytes, longer than the table.
  Bytes file(4200, 0);
  const auto parsed = boot::ParseSettingsFile(file);
  ASSERT_TRUE(parsed);
  ASSERT_EQ(parsed->Image.size(), 4198u);
  EXPECT_EQ(parsed->Image[4095], boot::SettingsScramble[4095]);
  // Index 4096 reuses table byte 0, so the image offset wraps at the table length; 4197 likewise
  // maps to 4197 − 4096 = 101.
  EXPECT_EQ(parsed->Image[4096], boot::SettingsScramble[0]);  // file offset 4098
  EXPECT_EQ(parsed->Image[4197], boot::SettingsScramble[101]);
}

TEST(SettingsFile, FileTooShortForItsTableIsRefused) {
  EXPECT_FALSE(boot::ParseSettingsFile(Bytes{}));
  EXPECT_FALSE(boot::ParseSettingsFile(Bytes(1)));
  // The limit lies between 97 and 98 bytes. A 98-byte file parses, although it is far shorter than
  // a full image.
  EXPECT_FALSE(boot::ParseSettingsFile(Bytes(97)));
  EXPECT_TRUE(boot::ParseSettingsFile(Bytes(98)));
}

TEST(SettingsFileName, TwoDigitFieldsAndAYearOfItsOwnLength) {
  // Month, day, hour and minute are zero-padded to two digits. The year keeps its own digit count,
  // neither padded (987) nor cut (12345).
  EXPECT_EQ(boot::DateTimeText({2021, 3, 5, 9, 7}), "2021.03.05 09:07");
  EXPECT_EQ(boot::SettingsFileStem({2021, 3, 5, 9, 7}), "2021_03_05_09_07");
  EXPECT_EQ(boot::SettingsFileStem({2026, 12, 31, 23, 59}), "2026_12_31_23_59");
  EXPECT_EQ(boot::SettingsFileStem({987, 1, 1, 0, 0}), "987_01_01_00_00");
  EXPECT_EQ(boot::SettingsFileStem({12345, 1, 1, 0, 0}), "12345_01_01_00_00");
}

// A table of entries: count, pairs from entry 1, FatVersion at 56.
Bytes Fat(int32_t count, std::vector<std::pair<uint16_t, uint16_t>> entries, uint16_t version = 0x0101) {
  Bytes fat(boot::kFatBytes, 0);
  // The cast through uint32_t keeps the two's-complement bytes of a negative count.
  for (int i = 0; i < 4; ++i) fat[static_cast<size_t>(i)] = static_cast<uint8_t>(static_cast<uint32_t>(count) >> (8 * i));
  for (size_t i = 0; i < entries.size(); ++i) {
    const size_t at = 4 * (i + 1);
    fat[at] = static_cast<uint8_t>(entries[i].first);
    fat[at + 1] = static_cast<uint8_t>(entries[i].first >> 8);
    fat[at + 2] = static_cast<uint8_t>(entries[i].second);
    fat[at + 3] = static_cast<uint8_t>(entries[i].second >> 8);
  }
  // With 14 or more entries, entry 13 would start at offset 56 and share the version slot. The
  // version is then left out and the entry bytes stand.
  if (boot::kFatVersionOffset + 1 < fat.size() && entries.size() < 14) {
    fat[boot::kFatVersionOffset] = static_cast<uint8_t>(version);
    fat[boot::kFatVersionOffset + 1] = static_cast<uint8_t>(version >> 8);
  }
  return fat;
}

boot::SettingsFile FileWith(const Bytes& fat, size_t imageSize = boot::kSettingsImageBytes) {
  boot::SettingsFile file;
  // The filler is 0xEE, not zero. The table is copied over the start, so imageSize must be at
  // least kFatBytes.
  file.Image.assign(imageSize, 0xEE);
  std::copy(fat.begin(), fat.end(), file.Image.begin());
  return file;
}

TEST(RestoreRefusal, AcceptsSoundTablesAndRefusesWhatWouldSendBytesTheFileLacks) {
  const Bytes device = Fat(2, {{128, 40}, {200, 36}});
  struct Case {
    const char* what;
    boot::SettingsFile file;
    Bytes deviceFat;
    bool refused;
  };
  // Bounds the cases show: a file entry at 4060 (4064 − 36 + 32) with length 40 passes, but one at
  // 4000 with length 200 is refused. A device entry may end at 0x10000 (0xFFF0 + 0x10) but not a
  // byte later. The third file entry {1, 1} would fail both checks, yet it is not refused, because
  // the device table counts only two.
  const Case cases[] = {
      {"sound", FileWith(Fat(2, {{128, 40}, {200, 36}})), device, false},
      {"no entries", FileWith(Fat(0, {})), device, false},
      {"negative count", FileWith(Fat(-3, {})), device, false},
      {"24 entries on both sides", FileWith(Fat(24, {})), Fat(24, {}), true},
      {"file address below 32", FileWith(Fat(1, {{31, 40}})), device, true},
      {"device address below 32", FileWith(Fat(1, {{128, 40}})), Fat(1, {{0, 40}}), true},
      {"file length below 4", FileWith(Fat(1, {{128, 3}})), device, true},
      {"device length below 4", FileWith(Fat(1, {{128, 40}})), Fat(1, {{128, 2}}), true},
      {"both lengths 4", FileWith(Fat(1, {{128, 4}})), Fat(1, {{128, 4}}), false},
      {"entry behind the end of the file", FileWith(Fat(1, {{4000, 200}})), Fat(1, {{128, 200}}), true},
      {"entry reaching exactly the end", FileWith(Fat(1, {{4064 - 36 + 32, 40}})), Fat(1, {{128, 40}}), false},
      {"device entry ending at the last address", FileWith(Fat(1, {{128, 40}})), Fat(1, {{0xFFF0, 0x10}}), false},
      {"device entry running past the last address", FileWith(Fat(1, {{128, 40}})), Fat(1, {{0xFFF0, 0x11}}), true},
      {"short file", FileWith(Fat(1, {{128, 40}}), 100), device, true},
      {"entries beyond the device's count are not looked at", FileWith(Fat(3, {{128, 40}, {200, 36}, {1, 1}})), device, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(boot::RestoreRefusal(c.file, c.deviceFat.data()).has_value(), c.refused);
  }
}

}  // namespace

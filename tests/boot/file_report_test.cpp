// Offline reports on .rom and .brev files, and the differences between two .brev files.

#include "file_report.h"

#include <gtest/gtest.h>

namespace {

using Bytes = std::vector<uint8_t>;

// Checks the offline reports built from raw bytes, with no device involved. DescribeRomFile is fed
// images of chosen lengths, each followed by a 7-byte trailer. DescribeSettingsFile and
// DiffSettingsFiles are fed .brev files that BuildSettingsFile makes from a synthetic settings
// image. Image() lays out a three-entry table, File() builds and parses a file from it, and each
// case changes a copy of the image before building, so every test starts from the same known
// bytes.
struct RomCase {
  size_t imageBytes;  // before the trailer; a file of 6 bytes has none
  bool valid;
  std::vector<uint32_t> addresses;
  size_t unsentOffset, unsentBytes;
};

class RomReport : public ::testing::TestWithParam<RomCase> {};

TEST_P(RomReport, GivesTrailerBlocksAndTheBytesNotSent) {
  // The image body is filler; only its length matters to the report.
  Bytes bytes(GetParam().imageBytes, 0xA5);
  // The 6-byte case gets no trailer, so that file holds 6 bytes in all; every other case holds
  // imageBytes + 7 bytes.
  if (GetParam().imageBytes != 6) {
    // DeviceType 7, DeviceVersion 0x7F04, BaseAddress 0x1D000000.
    const Bytes trailer = {0x07, 0x04, 0x7F, 0x00, 0x00, 0x00, 0x1D};
    bytes.insert(bytes.end(), trailer.begin(), trailer.end());
  }
  const boot::RomReport report = boot::DescribeRomFile(bytes);
  EXPECT_EQ(report.valid, GetParam().valid);
  // fileBytes counts the trailer too, e.g. 4096 + 7 = 4103.
  EXPECT_EQ(report.fileBytes, bytes.size());
  // A refused length is said, with the length; a sound one is not.
  EXPECT_EQ(report.problem.empty(), report.valid) << report.problem;
  if (!report.valid) return;
  EXPECT_EQ(report.deviceType, 7);
  EXPECT_EQ(report.deviceVersion, 0x7F04);
  EXPECT_EQ(report.baseAddress, 0x1D000000u);
  EXPECT_EQ(report.chunkSize, 32u);
  EXPECT_EQ(report.blockAddresses, GetParam().addresses);
  EXPECT_EQ(report.unsentOffset, GetParam().unsentOffset);
  EXPECT_EQ(report.unsentBytes, GetParam().unsentBytes);
}

// A 0-byte image (a 7-byte file), 4088 bytes and 8292 bytes are refused; 4096 and 8192 bytes give
// one and two blocks, 0x1000 apart. Sound files report the 7 trailer bytes, which start right
// after the image, as not sent.
INSTANTIATE_TEST_SUITE_P(Cases, RomReport,
                         ::testing::Values(RomCase{6, false, {}, 0, 0}, RomCase{0, false, {}, 0, 0},
                                           RomCase{4088, false, {}, 0, 0},
                                           RomCase{4096, true, {0x9D000000u}, 4096, 7},
                                           RomCase{8192, true, {0x9D000000u, 0x9D001000u}, 8192, 7},
                                           RomCase{8192 + 100, false, {}, 0, 0}));

// Little-endian 16-bit store, e.g. 238 becomes EE 00.
void SetWord(Bytes& b, size_t at, uint16_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}

// A settings image (addresses 32 on) with three entries: (128, 36), (164, 74), (238, 100).
Bytes Image() {
  // Index i of the image holds address i + 32, and everything past the table and the entry data
  // stays 0xFF.
  Bytes image(boot::kSettingsImageBytes, 0xFF);
  // The first 96 bytes (addresses 32..127) are the table: a 4-byte count and then 23 slots of 4
  // bytes. 4 + 23 × 4 = 96.
  std::fill(image.begin(), image.begin() + 96, 0);
  // Only the low byte of the 4-byte count is set; the other three stay 0.
  image[0] = 3;
  // Entry n keeps its address at offset 4n and its length at 4n + 2.
  SetWord(image, 4, 128);
  SetWord(image, 6, 36);
  SetWord(image, 8, 164);
  SetWord(image, 10, 74);
  SetWord(image, 12, 238);
  SetWord(image, 14, 100);
  // Offset 56 (address 88) is read back as the report's fatVersion.
  SetWord(image, 56, 0x0101);
  // Fills addresses 128..337, where the three entries run 128..163, 164..237 and 238..337, so each
  // entry's data is real bytes rather than 0xFF.
  for (size_t k = 96; k < 338 - 32; ++k) image[k] = static_cast<uint8_t>(k * 7);
  return image;
}

boot::SettingsFile File(const Bytes& image, uint16_t version = 0x8102) {
  // Dereferences without a check, so it needs an image the parser accepts.
  return *boot::ParseSettingsFile(boot::BuildSettingsFile(version, image));
}

TEST(SettingsReport, GivesVersionTableAndNoRefusalForASoundFile) {
  const boot::SettingsReport report =
      boot::DescribeSettingsFile(boot::BuildSettingsFile(0x8102, Image()));
  EXPECT_TRUE(report.valid);
  EXPECT_EQ(report.fileBytes, 4066u);
  EXPECT_EQ(report.deviceVersion, 0x8102);
  EXPECT_EQ(report.entryCount, 3);
  EXPECT_EQ(report.fatVersion, 0x0101);
  ASSERT_EQ(report.entries.size(), 3u);
  EXPECT_EQ(report.entries[2].number, 3);
  EXPECT_EQ(report.entries[2].address, 238);
  EXPECT_EQ(report.entries[2].length, 100);
  // Entry 3 ends at 337, inside the file.
  EXPECT_TRUE(report.entries[2].insideFile);
  EXPECT_FALSE(report.refusal);
}

// When valid is false, refusal and lastInside go unchecked, because the test returns early.
struct MalformedCase {
  const char* what;
  void (*damage)(Bytes& image);
  bool valid;
  const char* refusal;
  bool lastInside;
};

class MalformedSettings : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(MalformedSettings, SayWhyARestoreRefusesThem) {
  Bytes image = Image();
  GetParam().damage(image);
  const boot::SettingsReport report =
      boot::DescribeSettingsFile(boot::BuildSettingsFile(0x8102, image));
  EXPECT_EQ(report.valid, GetParam().valid);
  if (!report.valid) return;
  ASSERT_TRUE(report.refusal);
  EXPECT_EQ(*report.refusal, GetParam().refusal);
  ASSERT_FALSE(report.entries.empty());
  EXPECT_EQ(report.entries.back().insideFile, GetParam().lastInside);
}

// Resizing to 95 cuts into the 96-byte table. Resizing to 300 ends the file at address 331, before
// entry 3 ends at 337. A count of 24 needs 4 + 24 × 4 = 100 table bytes.
INSTANTIATE_TEST_SUITE_P(
    Cases, MalformedSettings,
    ::testing::Values(MalformedCase{"shorter than its table", [](Bytes& i) { i.resize(95); }, false,
                                    "", false},
                      MalformedCase{"ends inside entry 3", [](Bytes& i) { i.resize(300); }, true,
                                    "entry 3: its data lies beyond the end of the file", false},
                      MalformedCase{"address below 32", [](Bytes& i) { SetWord(i, 8, 16); }, true,
                                    "entry 2: address below 32", true},
                      MalformedCase{"24 entries", [](Bytes& i) { i[0] = 24; }, true,
                                    "the table lists 24 entries; at most 23 fit", false}));

TEST(SettingsDiff, OfAFileWithItselfIsEmpty) {
  const boot::SettingsDiff diff = boot::DiffSettingsFiles(File(Image()), File(Image()));
  EXPECT_TRUE(diff.Same());
  // Equal files that both end inside an entry are still the same.
  Bytes shortImage = Image();
  shortImage.resize(300);
  EXPECT_TRUE(boot::DiffSettingsFiles(File(shortImage), File(shortImage)).Same());
}

TEST(SettingsDiff, NamesEachDifferingEntryAndWhere) {
  Bytes a = Image();
  Bytes b = Image();
  // Both changed bytes lie in entry 2 (164..237), so only that entry reports data differences.
  b[170 - 32] ^= 1;  // entry 2: two bytes differ, the first at 170
  b[200 - 32] ^= 1;
  // Address 160 is within entry 1's last 4 bytes, so entry 1 is not reported.
  b[160 - 32] ^= 1;    // entry 1's checksum tail (160..163), which is not compared
  SetWord(b, 14, 90);  // entry 3 shorter
  // With the count at 2, entry 3 exists only in A, and its shortened length has no effect.
  b[0] = 2;            // and entry 3 only in A
  SetWord(b, 56, 0x0102);
  const boot::SettingsDiff diff = boot::DiffSettingsFiles(File(a), File(b, 0x8103));
  EXPECT_FALSE(diff.Same());
  EXPECT_EQ(diff.versionA, 0x8102);
  EXPECT_EQ(diff.versionB, 0x8103);
  EXPECT_EQ(diff.fatVersionB, 0x0102);
  EXPECT_EQ(diff.countA, 3);
  EXPECT_EQ(diff.countB, 2);
  // Entry 1 is absent from the list because its only change is in the tail that is not compared.
  ASSERT_EQ(diff.entries.size(), 2u);
  EXPECT_EQ(diff.entries[0].number, 2);
  EXPECT_EQ(diff.entries[0].kind, boot::EntryDifference::Kind::kData);
  EXPECT_EQ(diff.entries[0].firstAddress, 170);
  EXPECT_EQ(diff.entries[0].differingBytes, 2u);
  EXPECT_FALSE(diff.entries[0].truncated);
  EXPECT_EQ(diff.entries[1].number, 3);
  EXPECT_EQ(diff.entries[1].kind, boot::EntryDifference::Kind::kOnlyInA);
}

TEST(SettingsDiff, TellsAMovedEntryAndAFileThatEndsInsideAnEntry) {
  Bytes a = Image();
  Bytes b = Image();
  SetWord(b, 4, 130);
  // Entry 3 runs to 337, past B's end; it is reported as truncated with no differing bytes because
  // the part both files hold is equal.
  b.resize(250);  // ends inside entry 3 (238..333), whose first 12 bytes both files hold
  const boot::SettingsDiff diff = boot::DiffSettingsFiles(File(a), File(b));
  ASSERT_EQ(diff.entries.size(), 2u);
  EXPECT_EQ(diff.entries[0].number, 1);
  EXPECT_EQ(diff.entries[0].kind, boot::EntryDifference::Kind::kPlace);
  EXPECT_EQ(diff.entries[0].a.address, 128);
  EXPECT_EQ(diff.entries[0].b.address, 130);
  EXPECT_EQ(diff.entries[1].number, 3);
  EXPECT_EQ(diff.entries[1].kind, boot::EntryDifference::Kind::kData);
  EXPECT_TRUE(diff.entries[1].truncated);
  EXPECT_EQ(diff.entries[1].differingBytes, 0u);
}

}  // namespace

// Factory settings, the FAT entries' checksums, the reset marker and settings images.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "bootloader.h"
#include "device.h"
#include "file_util.h"
#include "frame_codec.h"
#include "settings_layout.h"
#include "test_support.h"

namespace {

using simtest::Call;
using simtest::Concat;
using simtest::Hex;
using simtest::Word;

// The last 4 bytes of an entry hold its checksum.
uint32_t StoredChecksum(const std::vector<uint8_t>& memory, const sim::FatEntry& entry) {
  return sim::ReadU32(&memory[entry.address + entry.length - 4]);
}

// The checksum covers every byte of the entry except its last 4.
uint32_t ComputedChecksum(const std::vector<uint8_t>& memory, const sim::FatEntry& entry) {
  return sim::EntryChecksum(&memory[entry.address], entry.length - 4u);
}

TEST(FactorySettings, FatDescribesSealedEntriesBehindTheFat) {
  // These are the factory settings for FAT version 0x0203. Byte 32 holds the entry count, here 7.
  const auto memory = sim::FactorySettings(0x0203);
  ASSERT_EQ(memory.size(), 4096u);
  EXPECT_EQ(sim::ReadU16(&memory[88]), 0x0203);  // FatVersion at FAT offset 56
  const auto fat = sim::ReadFat(memory);
  ASSERT_EQ(fat.size(), 7u);
  EXPECT_EQ(sim::ReadU32(&memory[32]), 7u);
  // The first entry starts at byte 128. Each later entry must start exactly where the previous one
  // ends, so the entries are packed with no gaps.
  uint32_t next = 128;
  for (const sim::FatEntry& entry : fat) {
    EXPECT_EQ(entry.address, next);
    EXPECT_GE(entry.length, 36);
    EXPECT_EQ(StoredChecksum(memory, entry), ComputedChecksum(memory, entry));
    next = entry.address + entry.length;
  }
  // All entries must end inside the 4096-byte page.
  EXPECT_LE(next, 4096u);
  EXPECT_FALSE(sim::HasResetMarker(memory));
}

TEST(FactorySettings, EntryChecksumIsThe32BitSumOfTheBytes) {
  const auto bytes = Hex("FF FF 01");
  // The sum is 0xFF + 0xFF + 0x01 = 0x1FF, with no wrap to 8 bits.
  EXPECT_EQ(sim::EntryChecksum(bytes.data(), bytes.size()), 0x1FFu);
}

struct StoreCase {
  const char* name;
  int lengthBelowEntry;  // region length = entry length - this
  bool resealed;
};

class EntryStoreTest : public testing::TestWithParam<StoreCase> {};

// The restore's sequence for one entry. Only a store of exactly the entry's data part makes the
// device write the entry's checksum anew.
TEST_P(EntryStoreTest, StoreOfTheDataPartResealsTheEntry) {
  sim::Device device(simtest::QuietOptions());
  device.PowerCycle(0);
  const sim::FatEntry entry = sim::ReadFat(device.SettingsMemory())[1];
  // A lengthBelowEntry of 4 stores exactly the data part. A value of 5 stores one byte less.
  const uint16_t length = static_cast<uint16_t>(entry.length - GetParam().lengthBelowEntry);
  const uint32_t oldChecksum = StoredChecksum(device.SettingsMemory(), entry);

  // The sequence is prepare the region, load it in chunks, then store it at the same address and
  // length.
  ASSERT_TRUE(Call(device, sim::kPrepareSettingsRegion, Concat(Word(entry.address), Word(length))));
  // Chunks are at most 32 bytes, each sent as index, count and then the bytes. A length of 60 goes
  // as chunk 0 of 32 bytes and chunk 1 of 28 bytes.
  for (uint16_t k = 0; k * 32 < length; ++k) {
    const uint16_t n = static_cast<uint16_t>(std::min(32, length - k * 32));
    ASSERT_TRUE(Call(device, sim::kLoadSettingsChunk,
                     Concat(Concat(Word(k), Word(n)), std::vector<uint8_t>(n, 0x11))));
  }
  ASSERT_TRUE(Call(device, sim::kStoreSettingsRegion, Concat(Word(entry.address), Word(length))));

  const auto& memory = device.SettingsMemory();
  EXPECT_EQ(memory[entry.address + length - 1], 0x11);
  if (GetParam().resealed) {
    // Every data byte is now 0x11, so the new checksum is 0x11 times the data length. A 36-byte
    // entry gives 32 × 0x11 = 0x220.
    EXPECT_EQ(StoredChecksum(memory, entry), 0x11u * (entry.length - 4u));
  } else {
    // A store one byte short changes the data but keeps the old checksum.
    EXPECT_EQ(StoredChecksum(memory, entry), oldChecksum);
  }
}

INSTANTIATE_TEST_SUITE_P(Regions, EntryStoreTest,
                         testing::Values(StoreCase{"DataPart", 4, true},
                                         StoreCase{"ShorterThanDataPart", 5, false}),
                         [](const auto& info) { return std::string(info.param.name); });

struct MarkerCase {
  const char* name;
  const char* marker;
  bool resets;
};

class ResetMarkerTest : public testing::TestWithParam<MarkerCase> {};

// The upload's closing steps write page 0 bytes 16-19; the next power-up acts on them.
TEST_P(ResetMarkerTest, NextPowerUpResetsSettingsOnlyForTheExactMarker) {
  sim::DeviceOptions options = simtest::QuietOptions();
  options.fatVersion = 0x0304;
  sim::Device device(options);
  device.PowerCycle(0);
  // Changing one byte makes a reset visible: after a reset the memory equals the factory image
  // again.
  device.SettingsMemory()[500] ^= 0xFF;  // a user setting that differs from the factory one
  // Page 0's first 16 bytes are kept as they are, and the four marker bytes are appended to land
  // at bytes 16-19.
  std::vector<uint8_t> record(device.SettingsMemory().begin(),
                              device.SettingsMemory().begin() + 16);
  record = Concat(record, Hex(GetParam().marker));
  ASSERT_TRUE(Call(device, sim::kLoadSettingsChunk, Concat(Concat(Word(0), Word(20)), record)));
  ASSERT_TRUE(Call(device, sim::kStoreSettingsRegion, Concat(Word(0), Word(20))));
  // Finishing the load comes before the power cycle at tick 100, which is when the marker is acted
  // on.
  ASSERT_TRUE(Call(device, sim::kFinishLoading));
  const std::vector<uint8_t> beforePowerUp = device.SettingsMemory();

  device.PowerCycle(100);
  if (GetParam().resets) {
    // A reset restores the factory settings for this device's own FAT version and clears the
    // marker.
    EXPECT_EQ(device.SettingsMemory(), sim::FactorySettings(0x0304));
    EXPECT_FALSE(sim::HasResetMarker(device.SettingsMemory()));
  } else {
    // Any other value in bytes 16-19 leaves the memory exactly as the upload left it.
    EXPECT_EQ(device.SettingsMemory(), beforePowerUp);
  }
}

INSTANTIATE_TEST_SUITE_P(Markers, ResetMarkerTest,
                         testing::Values(MarkerCase{"Marker", "00 55 FF AA", true},
                                         MarkerCase{"LastByteOff", "00 55 FF AB", false},
                                         MarkerCase{"FirstByteOff", "01 55 FF AA", false},
                                         MarkerCase{"Cleared", "00 00 00 00", false}),
                         [](const auto& info) { return std::string(info.param.name); });

struct ImageCase {
  size_t size;
  const char* refusal;  // a part of the error; nullptr when the image is accepted
};

class SettingsImageTest : public testing::TestWithParam<ImageCase> {};

TEST_P(SettingsImageTest, AcceptsWholePagesFrom4096To65536Bytes) {
  TempDir dir;
  std::vector<uint8_t> bytes(GetParam().size);
  // Each byte is set from its index, so a byte that is dropped or moved would make the comparison
  // fail.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 13);
  std::string error;
  ASSERT_TRUE(sim::WriteFileAtomically(dir.File("image.bin"), bytes, error)) << error;
  std::vector<uint8_t> image;
  const bool accepted = GetParam().refusal == nullptr;
  // An image is expected to load exactly when the case names no refusal text.
  EXPECT_EQ(sim::LoadSettingsImage(dir.File("image.bin"), image, error), accepted);
  if (accepted) {
    EXPECT_EQ(image, bytes);
  } else {
    EXPECT_NE(error.find(GetParam().refusal), std::string::npos) << error;
  }
}

constexpr char kBadSize[] = "it must be a multiple of 32 from 4096 to 65536";
constexpr char kTooLarge[] = "image.bin is larger than 65536 bytes";

// 4064 is below the minimum, and 4100 is not a multiple of 32. Any size over 65536 gets the
// too-large text, even when it is a multiple of 32.
INSTANTIATE_TEST_SUITE_P(Sizes, SettingsImageTest,
                         testing::Values(ImageCase{4096, nullptr}, ImageCase{8192, nullptr},
                                         ImageCase{65536, nullptr}, ImageCase{4064, kBadSize},
                                         ImageCase{4100, kBadSize}, ImageCase{65537, kTooLarge},
                                         ImageCase{65536 + 32, kTooLarge}),
                         [](const auto& info) {
                           return "Bytes" + std::to_string(info.param.size);
                         });

// An endless source is refused after the limit instead of being read until the memory runs out.
TEST(SettingsImage, EndlessSourceIsRefusedAtTheLimit) {
  std::vector<uint8_t> image;
  std::string error;
  // /dev/zero never ends, so the read must stop at the limit and leave the output empty.
  EXPECT_FALSE(sim::LoadSettingsImage("/dev/zero", image, error));
  EXPECT_NE(error.find("/dev/zero is larger than 65536 bytes"), std::string::npos) << error;
  EXPECT_TRUE(image.empty());
}

// A FIFO nobody writes to reads as empty rather than blocking the start-up.
TEST(SettingsImage, FifoWithoutWriterIsRefusedAtOnce) {
  TempDir dir;
  // No process opens this FIFO for writing, so loading must see 0 bytes and return instead of
  // waiting.
  ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0600), 0);
  std::vector<uint8_t> image;
  std::string error;
  EXPECT_FALSE(sim::LoadSettingsImage(dir.File("fifo"), image, error));
  EXPECT_NE(error.find("is 0 bytes"), std::string::npos) << error;
}

TEST(ReadWholeFile, ReadsUpToTheLimitAndRefusesMore) {
  TempDir dir;
  std::string error;
  ASSERT_TRUE(sim::WriteFileAtomically(dir.File("f"), std::vector<uint8_t>(100, 7), error));
  // A limit equal to the size (100) is accepted. A limit of 99 or 0 fails and leaves the buffer
  // empty.
  for (const auto& [limit, accepted] :
       {std::pair<size_t, bool>{100, true}, {1000, true}, {99, false}, {0, false}}) {
    std::vector<uint8_t> bytes;
    EXPECT_EQ(sim::ReadWholeFile(dir.File("f"), limit, bytes, error), accepted) << limit;
    EXPECT_EQ(bytes.size(), accepted ? 100u : 0u) << limit;
  }
}

TEST(SettingsImage, MissingFileIsReported) {
  std::vector<uint8_t> image;
  std::string error;
  EXPECT_FALSE(sim::LoadSettingsImage("/nonexistent/settings.bin", image, error));
  EXPECT_NE(error.find("/nonexistent/settings.bin"), std::string::npos);
}

TEST(SettingsImage, DeviceStartsWithTheImageAndServesItsPages) {
  sim::DeviceOptions options = simtest::QuietOptions();
  // The image is 8192 bytes, twice the factory page, and every byte is 0x3C.
  options.settingsImage.assign(8192, 0x3C);
  sim::Device device(options);
  device.PowerCycle(0);
  // The reply to page 255 must be 32 bytes of the image's fill.
  EXPECT_EQ(Call(device, sim::kReadSettingsPage, Word(255)), std::vector<uint8_t>(32, 0x3C));
}

}  // namespace

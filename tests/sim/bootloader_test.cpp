// Each bootloader command's reply and its effect on the stores, through the device's line API.

#include "bootloader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <numeric>

#include "device.h"
#include "frame_codec.h"
#include "settings_layout.h"
#include "test_support.h"

namespace {

using simtest::Call;
using simtest::Concat;
using simtest::Hex;
using simtest::Word;

// Values wrap at 256 because the elements are uint8_t.
std::vector<uint8_t> Ascending(size_t size, uint8_t start) {
  std::vector<uint8_t> bytes(size);
  std::iota(bytes.begin(), bytes.end(), start);
  return bytes;
}

TEST(Bootloader, IdentifyReplyCarriesTypeVersionAndFourMoreBytes) {
  sim::Device device(simtest::QuietOptions());
  const auto emissions = device.HostWrote(Hex("06 FC 01 00 01 FC"), 0);
  EXPECT_EQ(simtest::ReplyBytes(emissions, false), Hex("0D FC 01 00 01 07 02 81 53 49 4D 01 81"));
}

TEST(Bootloader, DeviceQueryIsAnsweredFromAddress252) {
  sim::Device device(simtest::QuietOptions());
  device.PowerCycle(0);
  EXPECT_EQ(simtest::ReplyBytes(device.HostWrote(Hex("06 00 00 00 00 FA"), 0), false),
            Hex("06 FC 01 00 00 FD"));
}

TEST(Bootloader, ReadSettingsPageReturnsThe32BytesOfThePage) {
  sim::Device device(simtest::QuietOptions());
  device.PowerCycle(0);
  // Page p returns 32 bytes starting at p*32 mod 256. For page 3 that is 96..127; for page 127 it
  // is 4064 mod 256 = 224, so 224..255.
  device.SettingsMemory() = Ascending(sim::kSettingsMemorySize, 0);
  for (uint16_t page : {0, 1, 3, 127}) {
    const auto reply = Call(device, sim::kReadSettingsPage, Word(page));
    ASSERT_TRUE(reply.has_value()) << "page " << page;
    EXPECT_EQ(*reply, Ascending(32, static_cast<uint8_t>(page * 32))) << "page " << page;
  }
}

TEST(Bootloader, SettingsChunkLandsAt32TimesItsNumber) {
  sim::Device device(simtest::QuietOptions());
  device.PowerCycle(0);
  // Chunk number 2 with 5 bytes lands at 2*32 = 64, filling 64..68. Bytes 63 and 69 on either side
  // stay erased.
  ASSERT_TRUE(
      Call(device, sim::kLoadSettingsChunk, Concat(Concat(Word(2), Word(5)), Hex("A1 A2 A3 A4 A5")))
          .has_value());
  const auto& buffer = device.SettingsBuffer();
  EXPECT_EQ(std::vector<uint8_t>(buffer.begin() + 64, buffer.begin() + 69), Hex("A1 A2 A3 A4 A5"));
  EXPECT_EQ(buffer[63], sim::kErasedByte);
  EXPECT_EQ(buffer[69], sim::kErasedByte);
}

// The upload's closing steps: one 20-byte chunk, then StoreSettingsRegion(0, 20).
TEST(Bootloader, StoreSettingsRegionCopiesTheBufferIntoMemory) {
  sim::Device device(simtest::QuietOptions());
  device.PowerCycle(0);
  const std::vector<uint8_t> before = device.SettingsMemory();
  const auto record = Ascending(20, 0x40);
  ASSERT_TRUE(Call(device, sim::kLoadSettingsChunk, Concat(Concat(Word(0), Word(20)), record)));
  ASSERT_TRUE(Call(device, sim::kStoreSettingsRegion, Concat(Word(0), Word(20))));
  std::vector<uint8_t> expected = before;
  // Only the first 20 bytes of settings memory may change; the rest must equal what was there
  // before.
  std::copy(record.begin(), record.end(), expected.begin());
  EXPECT_EQ(device.SettingsMemory(), expected);
}

// Bytes the host does not send keep the values the region had before PrepareSettingsRegion.
TEST(Bootloader, PrepareSettingsRegionKeepsUnsentBytes) {
  sim::Device device(simtest::QuietOptions());
  device.PowerCycle(0);
  device.SettingsMemory() = Ascending(sim::kSettingsMemorySize, 0);
  // Prepare loads the 40 bytes at 1000 into the buffer, and the chunk overwrites the first 16 of
  // them with 0xEE. Store then writes all 40 back. Addresses 1000..1015 become 0xEE, while
  // 1016..1039 keep their old ascending values.
  const uint16_t address = 1000;
  ASSERT_TRUE(Call(device, sim::kPrepareSettingsRegion, Concat(Word(address), Word(40))));
  ASSERT_TRUE(Call(device, sim::kLoadSettingsChunk,
                   Concat(Concat(Word(0), Word(16)), std::vector<uint8_t>(16, 0xEE))));
  ASSERT_TRUE(Call(device, sim::kStoreSettingsRegion, Concat(Word(address), Word(40))));
  std::vector<uint8_t> expected = Ascending(sim::kSettingsMemorySize, 0);
  std::fill_n(expected.begin() + address, 16, 0xEE);
  EXPECT_EQ(device.SettingsMemory(), expected);
}

TEST(Bootloader, ProgramBlockWritesTheAssembledBlockAndKeepsTheBuffer) {
  sim::DeviceOptions options = simtest::QuietOptions();
  // Version 0x8102 is above 0x8000, so each chunk must be 128 bytes. Chunks 0..31 each carry their
  // index as the first data byte.
  options.deviceVersion = 0x8102;
  sim::Device device(options);
  device.PowerCycle(0);
  const auto block = Ascending(sim::kBlockSize, 7);
  for (uint8_t c = 0; c < 32; ++c) {
    const std::vector<uint8_t> chunk(block.begin() + c * 128, block.begin() + c * 128 + 128);
    ASSERT_TRUE(Call(device, sim::kLoadBlockChunk, Concat({c}, chunk))) << "chunk " << int{c};
  }
  // The address bytes are little-endian, giving 0x9D000000 here and 0x9D001000 below, the two keys
  // checked in program memory. A successful write replies with two zero bytes.
  EXPECT_EQ(Call(device, sim::kProgramBlock, Hex("00 00 00 9D")), Hex("00 00"));
  // A repeated ProgramBlock, as after a failed attempt, writes the same buffer again.
  EXPECT_EQ(Call(device, sim::kProgramBlock, Hex("00 10 00 9D")), Hex("00 00"));
  const auto& memory = device.ProgramMemory();
  ASSERT_EQ(memory.size(), 2u);
  EXPECT_EQ(memory.at(0x9D000000), block);
  EXPECT_EQ(memory.at(0x9D001000), block);
}

TEST(Bootloader, FinishLoadingAnswersThenLeavesTheBootloader) {
  sim::Device device(simtest::QuietOptions());
  device.PowerCycle(0);
  // FinishLoading replies with no data. After that the device is out of the bootloader, so a
  // settings read gets no reply at all.
  EXPECT_EQ(Call(device, sim::kFinishLoading), std::vector<uint8_t>{});
  EXPECT_FALSE(device.InBootloader());
  EXPECT_FALSE(Call(device, sim::kReadSettingsPage, Word(1), 10).has_value());
}

struct ChunkCase {
  uint16_t version;
  bool strict;
  uint32_t length;  // of the chunk sent
  bool accepted;
};

class ChunkSizeTest : public testing::TestWithParam<ChunkCase> {};

// By default the device takes only chunks of its version's ChunkSize, and logs why it refuses the
// others; lenient, it places any chunk by the chunk's own length.
TEST_P(ChunkSizeTest, FollowsTheDeviceVersionUnlessLenient) {
  const ChunkCase& c = GetParam();
  sim::DeviceOptions options = simtest::QuietOptions();
  options.deviceVersion = c.version;
  options.strictChunkSize = c.strict;
  sim::Device device(options);
  std::vector<std::string> log;
  device.SetFrameLog([&log](const std::string& line) { log.push_back(line); });
  device.PowerCycle(0);
  // The power cycle's lines are cleared, so the log holds only what this one request produced.
  log.clear();

  // Chunk number 1 is placed at `length`. For 128 bytes, byte 127 stays erased, 128..255 hold 0x5A
  // and byte 256 stays erased.
  const auto reply =
      Call(device, sim::kLoadBlockChunk, Concat({1}, std::vector<uint8_t>(c.length, 0x5A)));
  const auto& buffer = device.BlockBuffer();
  if (c.accepted) {
    EXPECT_EQ(reply, std::vector<uint8_t>{});
    EXPECT_EQ(buffer[c.length - 1], sim::kErasedByte);
    EXPECT_EQ(buffer[c.length], 0x5A);
    EXPECT_EQ(buffer[2 * c.length - 1], 0x5A);
    EXPECT_EQ(buffer[2 * c.length], sim::kErasedByte);
  } else {
    EXPECT_FALSE(reply.has_value());
    EXPECT_EQ(buffer, std::vector<uint8_t>(sim::kBlockSize, sim::kErasedByte));
    char expected[96];
    std::snprintf(expected, sizeof expected,
                  "0 EVT refused: LoadBlockChunk of %u bytes; ChunkSize of version 0x%04X is %u",
                  c.length, static_cast<unsigned>(c.version), c.version > 0x8000 ? 128u : 32u);
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[1], expected);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Versions, ChunkSizeTest,
    testing::Values(ChunkCase{0x8102, true, 128, true}, ChunkCase{0x8102, true, 32, false},
                    ChunkCase{0x8000, true, 32, true}, ChunkCase{0x8000, true, 128, false},
                    ChunkCase{0x8102, true, 64, false}, ChunkCase{0x8102, false, 32, true},
                    ChunkCase{0x8000, false, 128, true}),
    [](const auto& info) {
      // This produces names such as Version8102Chunk128 and Version8102LenientChunk32.
      char name[48];
      std::snprintf(name, sizeof name, "Version%04X%sChunk%u", info.param.version,
                    info.param.strict ? "" : "Lenient", info.param.length);
      return std::string(name);
    });

TEST(Bootloader, ChunkSizeFollowsTheVersion) {
  // The boundary is exact: 0x8000 still gives 32, and 0x8001 already gives 128.
  for (const auto& [version, size] :
       {std::pair<uint16_t, uint32_t>{0x0000, 32}, {0x8000, 32}, {0x8001, 128}, {0xFFFF, 128}}) {
    EXPECT_EQ(sim::ChunkSizeFor(version), size) << version;
  }
  EXPECT_TRUE(sim::DeviceOptions{}.strictChunkSize);
}

struct RefusedCase {
  const char* name;
  std::vector<uint8_t> frame;
};

class RefusedRequestTest : public testing::TestWithParam<RefusedCase> {};

// Refused requests change nothing and get no reply, only the line's echo.
TEST_P(RefusedRequestTest, GetsOnlyTheEcho) {
  // These are not the quiet options; only the power delay is cleared.
  sim::DeviceOptions options;
  options.powerDelayMs = 0;
  sim::Device device(options);
  device.PowerCycle(0);
  const std::vector<uint8_t> settings = device.SettingsMemory();
  const std::vector<uint8_t> block = device.BlockBuffer();
  const auto emissions = device.HostWrote(GetParam().frame, 0);
  // The only emission is the echo, byte for byte the frame that was sent.
  ASSERT_EQ(emissions.size(), 1u);
  EXPECT_EQ(emissions[0].bytes, GetParam().frame);
  EXPECT_EQ(device.SettingsMemory(), settings);
  EXPECT_EQ(device.BlockBuffer(), block);
  EXPECT_TRUE(device.ProgramMemory().empty());
  // Frames for another address, with a bad header or with a bad checksum are never taken in, so
  // only the '+' cases count as handled.
  EXPECT_EQ(device.HandledRequests(), GetParam().name[0] == '+' ? 1u : 0u);
}

// Names starting with '+' are requests the bootloader takes in and then refuses.
const RefusedCase kRefused[] = {
    {"OtherAddress", sim::BuildRequest(253, 1)},
    {"Loader240", sim::BuildRequest(240, 1)},
    {"HeaderZero", sim::BuildFrame(252, 0, 1, {})},
    {"HeaderTwo", sim::BuildFrame(252, 2, 1, {})},
    {"BadChecksum", Hex("06 FC 01 00 01 FD")},
    {"+UnknownCommand", sim::BuildRequest(252, 2)},
    {"+IdentifyWithData", sim::BuildRequest(252, 1, {0})},
    {"+SettingsChunkOfZero", sim::BuildRequest(252, 4, Hex("00 00 00 00"))},
    {"+SettingsChunkOf33",
     sim::BuildRequest(252, 4, Concat(Hex("00 00 21 00"), std::vector<uint8_t>(33)))},
    {"+SettingsChunkShort", sim::BuildRequest(252, 4, Hex("00 00 03 00 01 02"))},
    {"+SettingsChunkPastBuffer", sim::BuildRequest(252, 4, Hex("80 00 01 00 01"))},
    {"+PageWordMissing", sim::BuildRequest(252, 5, Hex("01"))},
    {"+PagePastMemory", sim::BuildRequest(252, 5, Hex("80 00"))},
    {"+StorePastMemory", sim::BuildRequest(252, 7, Hex("FA 0F 0A 00"))},
    {"+PreparePastMemory", sim::BuildRequest(252, 12, Hex("00 10 01 00"))},
    {"+BlockChunkPastBuffer", sim::BuildRequest(252, 10, Concat({32}, std::vector<uint8_t>(128)))},
    {"+BlockChunkEmpty", sim::BuildRequest(252, 10, {0})},
    {"+ProgramBlockShortAddress", sim::BuildRequest(252, 20, Hex("00 00 9D"))},
    {"+FinishLoadingWithData", sim::BuildRequest(252, 6, {0})},
};

INSTANTIATE_TEST_SUITE_P(Requests, RefusedRequestTest, testing::ValuesIn(kRefused),
                         [](const auto& info) {
                           // gtest names must not contain '+', so the marker is dropped from the
                           // case names.
                           std::string name = info.param.name;
                           return name[0] == '+' ? name.substr(1) : name;
                         });

}  // namespace

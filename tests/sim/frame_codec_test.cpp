/*
 * Checks the frame layout against fixed byte vectors. A frame is a length byte counting the whole
 * frame (0 meaning 256), the address, a 16-bit header low byte first, the command, the data, and a
 * last byte that makes all bytes sum to zero modulo 256. BuildFrame, BuildRequest and BuildReply
 * produce frames, and ParseRequest reads them back or gives the reason it refuses one.
 */
#include "frame_codec.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace {

using simtest::Hex;

struct BuildCase {
  const char* name;
  uint8_t address;
  uint16_t header;
  uint8_t command;
  const char* data;
  const char* frame;
};

// A worked checksum: 06 + FC + 01 + 00 + 01 + FC is 0x200, which is zero in the low byte.
const BuildCase kBuildCases[] = {
    {"Identify", 252, 1, 1, "", "06 FC 01 00 01 FC"},
    {"ReadSettingsPage1", 252, 1, 5, "01 00", "08 FC 01 00 05 01 00 F5"},
    {"DeviceQuery", 0, 0, 0, "", "06 00 00 00 00 FA"},
    {"ProgramBlock9D000000", 252, 1, 20, "00 00 00 9D", "0A FC 01 00 14 00 00 00 9D 48"},
    {"IdentifyReply", 252, 1, 1, "07 02 81", "09 FC 01 00 01 07 02 81 6F"},
};

class BuildFrameTest : public testing::TestWithParam<BuildCase> {};

TEST_P(BuildFrameTest, MatchesVectorAndParsesBack) {
  const BuildCase& c = GetParam();
  const auto frame = sim::BuildFrame(c.address, c.header, c.command, Hex(c.data));
  EXPECT_EQ(frame, Hex(c.frame));
  const auto parsed = sim::ParseRequest(frame);
  ASSERT_TRUE(parsed.has_value());
  EXPECT_EQ(parsed->address, c.address);
  EXPECT_EQ(parsed->header, c.header);
  EXPECT_EQ(parsed->command, c.command);
  EXPECT_EQ(parsed->data, Hex(c.data));
}

INSTANTIATE_TEST_SUITE_P(Vectors, BuildFrameTest, testing::ValuesIn(kBuildCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FrameCodec, ReplyCarriesAddress252HeaderOneAndZeroSum) {
  // Replies always carry address FC (252) and header 1, with the checksum computed as for
  // requests.
  EXPECT_EQ(sim::BuildReply(20, Hex("00 00")), Hex("08 FC 01 00 14 00 00 E7"));
  EXPECT_EQ(sim::BuildReply(6), Hex("06 FC 01 00 06 F7"));
}

TEST(FrameCodec, FrameOf256BytesHasLengthByteZero) {
  // 250 data bytes plus the 6 framing bytes make 256, which the length byte can only express as 0.
  const std::vector<uint8_t> data(250, 0xA5);
  const auto frame = sim::BuildRequest(252, 10, data);
  ASSERT_EQ(frame.size(), 256u);
  EXPECT_EQ(frame[0], 0x00);
  const auto parsed = sim::ParseRequest(frame);
  ASSERT_TRUE(parsed.has_value());
  EXPECT_EQ(parsed->data, data);
}

TEST(FrameCodec, ChangingAnyByteAfterTheLengthIsRefused) {
  const auto good = Hex("06 FC 01 00 01 FC");
  // The loop starts at 1 to skip the length byte, because changing it is reported as a length
  // mismatch instead. Flipping bit 4 of any other byte breaks the zero sum.
  for (size_t i = 1; i < good.size(); ++i) {
    auto bad = good;
    bad[i] ^= 0x10;
    std::string why;
    EXPECT_FALSE(sim::ParseRequest(bad, &why).has_value()) << "byte " << i;
    EXPECT_EQ(why, "bad checksum") << "byte " << i;
  }
}

struct MalformedCase {
  const char* frame;
  const char* why;
};

class MalformedFrameTest : public testing::TestWithParam<MalformedCase> {};

TEST_P(MalformedFrameTest, IsRefusedWithReason) {
  std::string why;
  EXPECT_FALSE(sim::ParseRequest(Hex(GetParam().frame), &why).has_value());
  EXPECT_EQ(why, GetParam().why);
}

// 04 claims fewer than the 6-byte minimum, 07 claims one byte more than the 6 present, and 00
// claims 256.
INSTANTIATE_TEST_SUITE_P(
    Frames, MalformedFrameTest,
    testing::Values(MalformedCase{"04 FC 01 FF", "frame shorter than 6 bytes"},
                    MalformedCase{"07 FC 01 00 01 FB", "length byte does not match the frame"},
                    MalformedCase{"00 FC 01 00 01 FD", "length byte does not match the frame"}));

TEST(FrameCodec, LittleEndianFields) {
  std::vector<uint8_t> out;
  sim::AppendU16(out, 258);
  sim::AppendU32(out, 0x9D001000);
  // 258 is 0x0102, written 02 01, and the 32-bit value is also written low byte first.
  EXPECT_EQ(out, Hex("02 01 00 10 00 9D"));
  EXPECT_EQ(sim::ReadU16(out.data()), 258);
  EXPECT_EQ(sim::ReadU32(out.data() + 2), 0x9D001000u);
}

}  // namespace

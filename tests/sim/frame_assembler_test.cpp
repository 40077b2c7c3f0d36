/*
 * Tests how FrameAssembler cuts a stream of bytes, fed in timed writes, into whole frames. The
 * first byte of each frame gives its total length, with 0 standing for 256. Bytes past the last
 * whole frame stay pending for the next Feed. A partial frame is thrown away when the next write
 * comes more than 100 ms later, with the pause measured on a wrapping 32-bit millisecond clock,
 * and Feed reports the frames completed and the number of bytes discarded.
 */
#include "frame_assembler.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace {

using simtest::Hex;

TEST(FrameAssembler, JoinsAFrameSplitAcrossWrites) {
  sim::FrameAssembler assembler;
  // Three bytes of a 6-byte frame give no frame yet and stay pending.
  EXPECT_TRUE(assembler.Feed(Hex("06 FC 01"), 0).frames.empty());
  EXPECT_EQ(assembler.PendingBytes(), 3u);
  const auto result = assembler.Feed(Hex("00 01 FC"), 40);
  ASSERT_EQ(result.frames.size(), 1u);
  EXPECT_EQ(result.frames[0], Hex("06 FC 01 00 01 FC"));
  EXPECT_EQ(assembler.PendingBytes(), 0u);
}

TEST(FrameAssembler, CutsSeveralFramesFromOneWriteByTheirLengthBytes) {
  sim::FrameAssembler assembler;
  // These 15 bytes hold a 6-byte frame, an 8-byte frame, and a single 06 that starts a third frame
  // and is left pending.
  const auto result = assembler.Feed(Hex("06 FC 01 00 01 FC 08 FC 01 00 05 01 00 F5 06"), 0);
  ASSERT_EQ(result.frames.size(), 2u);
  EXPECT_EQ(result.frames[1], Hex("08 FC 01 00 05 01 00 F5"));
  EXPECT_EQ(assembler.PendingBytes(), 1u);
}

// A length byte of 0 means 256 bytes, so 255 bytes wait and the 256th completes the frame.
TEST(FrameAssembler, LengthByteZeroWaitsFor256Bytes) {
  sim::FrameAssembler assembler;
  std::vector<uint8_t> bytes(255, 0x11);
  bytes[0] = 0x00;
  EXPECT_TRUE(assembler.Feed(bytes, 0).frames.empty());
  EXPECT_EQ(assembler.Feed({0x22}, 1).frames.size(), 1u);
}

struct GapCase {
  uint32_t firstMs;
  uint32_t secondMs;
  bool kept;
};

class FrameGapTest : public testing::TestWithParam<GapCase> {};

// A frame resumed within 100 ms completes; after a longer pause its start is thrown away and the
// next whole frame is taken on its own.
TEST_P(FrameGapTest, PauseOfMoreThan100MsDropsTheStartedFrame) {
  const GapCase& c = GetParam();
  sim::FrameAssembler assembler;
  assembler.Feed(Hex("06 FC 01"), c.firstMs);
  const auto result = assembler.Feed(Hex("06 FC 01 00 01 FC"), c.secondMs);
  if (c.kept) {
    ASSERT_EQ(result.frames.size(), 1u);
    // The pending start takes the first three new bytes to reach its length of 6.
    EXPECT_EQ(result.frames[0], Hex("06 FC 01 06 FC 01"));
    EXPECT_EQ(result.discardedBytes, 0u);
  } else {
    ASSERT_EQ(result.frames.size(), 1u);
    EXPECT_EQ(result.frames[0], Hex("06 FC 01 00 01 FC"));
    EXPECT_EQ(result.discardedBytes, 3u);
  }
}

// Across the wrap, 0xFFFFFFF0 to 0x54 is 16 + 84 = 100 ms and 0xFFFFFFF0 to 0x55 is 101 ms,
// matching the 0-to-100 and 0-to-101 cases. Names come from the unsigned difference, for example
// Kept100MsAcrossWrap.
INSTANTIATE_TEST_SUITE_P(Times, FrameGapTest,
                         testing::Values(GapCase{0, 100, true}, GapCase{0, 101, false},
                                         GapCase{0xFFFFFFF0u, 0x00000054u, true},
                                         GapCase{0xFFFFFFF0u, 0x00000055u, false}),
                         [](const auto& info) {
                           const GapCase& c = info.param;
                           return (c.kept ? "Kept" : "Dropped") +
                                  std::to_string(c.secondMs - c.firstMs) + "Ms" +
                                  (c.firstMs > c.secondMs ? "AcrossWrap" : "");
                         });

}  // namespace

// A timed line (wireBaud): the echo and the replies cross it one byte at a time, 11 bit times a
// byte, and the device's processing time counts from a request's last byte. On the virtual clock
// of the emissions, to the microsecond.

#include <gtest/gtest.h>

#include "bootloader.h"
#include "device.h"
#include "frame_codec.h"
#include "test_support.h"

namespace {

using simtest::Hex;
using simtest::kIdentify;
using simtest::kIdentifyReply;

// A moment as milliseconds and microseconds, as emissions carry it.
struct At {
  uint32_t ms;
  uint32_t us;
  bool operator==(const At& other) const { return ms == other.ms && us == other.us; }
};

std::ostream& operator<<(std::ostream& out, const At& at) {
  return out << at.ms << " ms + " << at.us << " us";
}

sim::DeviceOptions TimedOptions(uint32_t baud) {
  sim::DeviceOptions options;
  options.powerDelayMs = 0;
  options.replyDelayMs = 2;
  options.writeDelayMs = 25;
  options.wireBaud = baud;
  return options;
}

// Every emission must hold a single byte; returns the bytes and their times.
void Split(const std::vector<sim::Emission>& emissions, std::vector<uint8_t>& bytes,
           std::vector<At>& times) {
  for (const sim::Emission& e : emissions) {
    ASSERT_EQ(e.bytes.size(), 1u) << "an emission of " << e.bytes.size() << " bytes";
    bytes.push_back(e.bytes[0]);
    times.push_back({e.atMs, e.fractionUs});
  }
}

TEST(LineTime, ElevenBitTimesAByteRoundedUpToTheMicrosecond) {
  EXPECT_EQ(sim::LineTimeUs(1, 19200), 573u);     // 572.92 us
  EXPECT_EQ(sim::LineTimeUs(6, 19200), 3438u);    // 3437.5 us
  EXPECT_EQ(sim::LineTimeUs(135, 19200), 77344u);  // 77343.75 us
  EXPECT_EQ(sim::LineTimeUs(12, 115200), 1146u);  // 1145.83 us
  EXPECT_EQ(sim::LineTimeUs(100, 0), 0u);
}

// Identify at 19200 baud, written at 1000 ms: six echoed bytes 0.573 ms apart, the 2 ms of
// processing from the last of them, then the 13 bytes of the reply at the same pace.
TEST(TimedLine, EchoAndReplyCrossByteByByteAt19200Baud) {
  sim::Device device(TimedOptions(19200));
  std::vector<uint8_t> bytes;
  std::vector<At> times;
  Split(device.HostWrote(kIdentify, 1000), bytes, times);
  EXPECT_EQ(bytes, simtest::Concat(kIdentify, kIdentifyReply));
  const std::vector<At> expected{
      // echo: 1000 ms + ceil(k * 572.92 us), k = 1..6
      {1000, 573}, {1001, 146}, {1001, 719}, {1002, 292}, {1002, 865}, {1003, 438},
      // reply: from 1005.438 ms on (the request's end + 2 ms), + ceil(j * 572.92 us), j = 1..13
      {1006, 11}, {1006, 584}, {1007, 157}, {1007, 730}, {1008, 303}, {1008, 876}, {1009, 449},
      {1010, 22}, {1010, 595}, {1011, 168}, {1011, 741}, {1012, 313}, {1012, 886}};
  EXPECT_EQ(times, expected);
}

// ProgramBlock's processing time (writeDelayMs) counts from the request's last byte on the line.
TEST(TimedLine, ProgramBlockAnswersTheWriteDelayAfterItsLastByteHasCrossed) {
  sim::Device device(TimedOptions(19200));
  device.PowerCycle(0);
  const std::vector<uint8_t> request =
      sim::BuildRequest(sim::kBootloaderAddress, sim::kProgramBlock, Hex("00 00 00 9D"));
  ASSERT_EQ(request.size(), 10u);
  std::vector<uint8_t> bytes;
  std::vector<At> times;
  Split(device.HostWrote(request, 0), bytes, times);
  ASSERT_EQ(bytes.size(), 10u + 8);
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 10, bytes.end()),
            Hex("08 FC 01 00 14 00 00 E7"));
  EXPECT_EQ(times[9], (At{5, 730}));    // the request's end: ceil(10 * 572.92 us)
  EXPECT_EQ(times[10], (At{31, 303}));  // 5.730 + 25 + 0.573 ms
  EXPECT_EQ(times[17], (At{35, 314}));  // 5.730 + 25 + ceil(8 * 572.92 us)
  EXPECT_EQ(device.ProgramMemory().count(0x9D000000), 1u);
}

// A 128-byte chunk request is 135 bytes: its echo takes 77.344 ms, and its 6-byte reply follows.
TEST(TimedLine, AChunkRequestsEchoTakesItsFullLineTime) {
  sim::DeviceOptions options = TimedOptions(19200);
  options.replyDelayMs = 0;
  sim::Device device(options);
  device.PowerCycle(0);
  std::vector<uint8_t> args(1 + 128, 0x5A);
  args[0] = 3;
  const std::vector<uint8_t> request =
      sim::BuildRequest(sim::kBootloaderAddress, sim::kLoadBlockChunk, args);
  ASSERT_EQ(request.size(), 135u);
  std::vector<uint8_t> bytes;
  std::vector<At> times;
  Split(device.HostWrote(request, 200), bytes, times);
  ASSERT_EQ(bytes.size(), 135u + 6);
  EXPECT_EQ(times[0], (At{200, 573}));
  EXPECT_EQ(times[134], (At{277, 344}));
  EXPECT_EQ(times[135], (At{277, 917}));
  EXPECT_EQ(times[140], (At{280, 782}));  // 77.344 + ceil(6 * 572.92 us) = 80.782 ms
}

// Bytes written while earlier ones are still on the line go out after them.
TEST(TimedLine, BytesWrittenWhileTheLineIsBusyFollowTheEarlierOnes) {
  sim::Device device(TimedOptions(19200));
  std::vector<uint8_t> bytes;
  std::vector<At> times;
  Split(device.HostWrote(Hex("06 FC 01"), 0), bytes, times);
  Split(device.HostWrote(Hex("00 01 FC"), 1), bytes, times);
  ASSERT_EQ(bytes.size(), 6u + 13);
  EXPECT_EQ(std::vector<At>(times.begin(), times.begin() + 6),
            (std::vector<At>{{0, 573}, {1, 146}, {1, 719}, {2, 292}, {2, 865}, {3, 438}}));
  EXPECT_EQ(times[6], (At{6, 11}));  // the request ended at 3.438 ms, + 2 ms, + one byte
}

// A reply never overlaps bytes still on the line: the host's next request waits for its end.
TEST(TimedLine, ARequestWrittenDuringAReplyWaitsUntilTheReplyHasCrossed) {
  sim::DeviceOptions options = TimedOptions(19200);
  options.echo = false;
  sim::Device device(options);
  const auto first = device.HostWrote(kIdentify, 0);
  ASSERT_EQ(first.size(), 13u);
  EXPECT_EQ(first.back().atMs, 12u);  // 3.438 + 2 + 7.448 ms = 12.886 ms
  EXPECT_EQ(first.back().fractionUs, 886u);
  const auto second = device.HostWrote(kIdentify, 10);
  ASSERT_EQ(second.size(), 13u);
  // The request crosses from 12.886 ms, ends at 16.324 ms; the reply starts 2 ms later.
  EXPECT_EQ(second.front().atMs, 18u);
  EXPECT_EQ(second.front().fractionUs, 897u);
}

TEST(TimedLine, TheWritesMicrosecondsAreWhereTheLineStarts) {
  sim::Device device(TimedOptions(19200));
  const auto emissions = device.HostWrote(kIdentify, 1000, 500);
  ASSERT_FALSE(emissions.empty());
  EXPECT_EQ(emissions[0].atMs, 1001u);
  EXPECT_EQ(emissions[0].fractionUs, 73u);
}

// A gap fault leaves the line silent for its time between the reply's two halves.
TEST(TimedLine, AGapIsSilenceBetweenTheHalvesOfTheReply) {
  sim::DeviceOptions options = TimedOptions(19200);
  options.echo = false;
  std::string error;
  const auto rule = sim::ParseFault("gap=150", error);
  ASSERT_TRUE(rule) << error;
  options.faults.push_back(*rule);
  sim::Device device(options);
  const auto emissions = device.HostWrote(kIdentify, 0);
  ASSERT_EQ(emissions.size(), 13u);
  // First half, 6 bytes, from 5.438 ms: its last byte at 8.876 ms. Second half from 158.876 ms.
  EXPECT_EQ(emissions[5].atMs, 8u);
  EXPECT_EQ(emissions[5].fractionUs, 876u);
  EXPECT_EQ(emissions[6].atMs, 159u);
  EXPECT_EQ(emissions[6].fractionUs, 449u);
}

// The frame log stamps a request when its last byte reached the device and a reply when its last
// byte reached the host.
TEST(TimedLine, TheFrameLogCarriesTheTimesOnTheLine) {
  sim::Device device(TimedOptions(19200));
  std::vector<std::string> log;
  device.SetFrameLog([&log](const std::string& line) { log.push_back(line); });
  device.HostWrote(kIdentify, 1000);
  EXPECT_EQ(log, (std::vector<std::string>{"1003 H>D 06 FC 01 00 01 FC",
                                           "1003 EVT power-up: bootloader running",
                                           "1012 D>H 0D FC 01 00 01 07 02 81 53 49 4D 01 81"}));
}

// Without wireBaud every byte crosses at once: the echo at the write's time, the reply after the
// processing time, each in one piece, the write's microseconds kept.
TEST(UntimedLine, EchoAndReplyComeWholeAtTheirTimes) {
  sim::DeviceOptions options = TimedOptions(0);
  sim::Device device(options);
  const auto emissions = device.HostWrote(kIdentify, 1000, 250);
  ASSERT_EQ(emissions.size(), 2u);
  EXPECT_EQ(emissions[0].bytes, kIdentify);
  EXPECT_EQ(emissions[0].atMs, 1000u);
  EXPECT_EQ(emissions[0].fractionUs, 250u);
  EXPECT_EQ(emissions[1].bytes, kIdentifyReply);
  EXPECT_EQ(emissions[1].atMs, 1002u);
  EXPECT_EQ(emissions[1].fractionUs, 250u);
}

}  // namespace

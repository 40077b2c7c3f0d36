// Power-up after a reconnect, the RS485 echo, and when replies are due.

#include <gtest/gtest.h>

#include "bootloader.h"
#include "device.h"
#include "frame_codec.h"
#include "settings_layout.h"
#include "test_support.h"

namespace {

using simtest::Call;
using simtest::Concat;
using simtest::Hex;
using simtest::Word;

using simtest::kIdentify;

// Starts from simtest::QuietOptions and changes only the power-up delay, so each test names the
// one timing it depends on.
sim::DeviceOptions WithPowerDelay(uint32_t ms) {
  sim::DeviceOptions options = simtest::QuietOptions();
  options.powerDelayMs = ms;
  return options;
}

TEST(Power, FirstIdentifyStartsThePowerUpAndTheBootloaderAnswersAfterTheDelay) {
  sim::Device device(WithPowerDelay(1500));
  // The first Identify, at 1000 ms, starts the power-up and gets no answer. The bootloader is due
  // at 1000 + 1500 = 2500, so 2499 is still silent and 2500 is the first call answered.
  EXPECT_FALSE(Call(device, sim::kIdentify, {}, 1000));
  EXPECT_FALSE(Call(device, sim::kIdentify, {}, 2499));
  EXPECT_FALSE(device.InBootloader());
  EXPECT_TRUE(Call(device, sim::kIdentify, {}, 2500));
  EXPECT_TRUE(device.InBootloader());
}

TEST(Power, ZeroDelayAnswersTheFirstIdentify) {
  sim::Device device(WithPowerDelay(0));
  // With no delay, the Identify that starts the power-up is itself answered.
  EXPECT_TRUE(Call(device, sim::kIdentify, {}, 7));
}

TEST(Power, OnlyIdentifyStartsThePowerUp) {
  sim::Device device(WithPowerDelay(1500));
  // A settings read at 0 does not start the power-up. The timer starts at the Identify at 1600, so
  // the answer is due at 1600 + 1500 = 3100.
  EXPECT_FALSE(Call(device, sim::kReadSettingsPage, Word(1), 0));
  EXPECT_FALSE(Call(device, sim::kIdentify, {}, 1600));
  EXPECT_FALSE(Call(device, sim::kIdentify, {}, 3099));
  EXPECT_TRUE(Call(device, sim::kIdentify, {}, 3100));
}

TEST(Power, AfterFinishLoadingTheNextIdentifyStartsANewDelay) {
  sim::Device device(WithPowerDelay(500));
  Call(device, sim::kIdentify, {}, 0);
  ASSERT_TRUE(Call(device, sim::kIdentify, {}, 500));
  // FinishLoading leaves the bootloader. The Identify at 700 then starts a fresh 500 ms delay, due
  // at 1200, instead of being answered at once.
  ASSERT_TRUE(Call(device, sim::kFinishLoading, {}, 600));
  EXPECT_FALSE(Call(device, sim::kIdentify, {}, 700));
  EXPECT_FALSE(Call(device, sim::kIdentify, {}, 1199));
  EXPECT_TRUE(Call(device, sim::kIdentify, {}, 1200));
}

TEST(Power, PowerUpAfterTheDelayAppliesTheResetMarker) {
  sim::Device device(WithPowerDelay(500));
  // PowerCycle(0) brings the device up so its settings can be written. The reset marker is copied
  // in at byte 16, and the power-off makes the next power-up the one that sees it.
  device.PowerCycle(0);
  std::copy(std::begin(sim::kResetMarker), std::end(sim::kResetMarker),
            device.SettingsMemory().begin() + 16);
  device.PowerOff();
  // The Identify at 1000 only starts the power-up, so the marker is still in memory. At 1500 the
  // delay ends, and the power-up replaces the whole settings memory with the factory image for the
  // default FAT version.
  Call(device, sim::kIdentify, {}, 1000);
  EXPECT_TRUE(sim::HasResetMarker(device.SettingsMemory()));
  device.AdvanceTo(1500);
  EXPECT_EQ(device.SettingsMemory(), sim::FactorySettings(sim::kDefaultFatVersion));
}

TEST(Power, DelayWorksAcrossTheTickWrap) {
  sim::Device device(WithPowerDelay(100));
  // 0xFFFFFFC0 is 64 ms before the 32-bit tick wraps, and 64 + 0x24 (36) = 100 ms. The reply is
  // therefore due at 0x24, after the wrap, and 0x23 is one tick short. A plain comparison of raw
  // tick values would get this wrong.
  EXPECT_FALSE(Call(device, sim::kIdentify, {}, 0xFFFFFFC0u));
  EXPECT_FALSE(Call(device, sim::kIdentify, {}, 0x00000023u));
  EXPECT_TRUE(Call(device, sim::kIdentify, {}, 0x00000024u));
}

TEST(Echo, EveryWriteIsEchoedAtOnceEvenWhileTheBootloaderIsOff) {
  sim::DeviceOptions options = WithPowerDelay(1500);
  options.echo = true;
  sim::Device device(options);
  // Any bytes, even ones that do not form a whole frame, come straight back as one emission at the
  // write time, whether or not the bootloader is up.
  for (const auto& bytes : {Hex("06 FC 01"), Hex("00 01 FC"), Hex("99")}) {
    const auto emissions = device.HostWrote(bytes, 10);
    ASSERT_EQ(emissions.size(), 1u);
    EXPECT_EQ(emissions[0].atMs, 10u);
    EXPECT_EQ(emissions[0].bytes, bytes);
  }
}

TEST(Echo, EchoComesBeforeTheReply) {
  sim::DeviceOptions options = WithPowerDelay(0);
  options.echo = true;
  sim::Device device(options);
  const auto emissions = device.HostWrote(kIdentify, 50);
  // The echo comes first, at the write time. The reply follows strictly later, and its byte 4
  // carries the command code.
  ASSERT_EQ(emissions.size(), 2u);
  EXPECT_EQ(emissions[0].atMs, 50u);
  EXPECT_EQ(emissions[0].bytes, kIdentify);
  EXPECT_GT(emissions[1].atMs, 50u);
  EXPECT_EQ(emissions[1].bytes[4], sim::kIdentify);
}

TEST(Echo, OffMeansOnlyTheReply) {
  sim::Device device(WithPowerDelay(0));
  const auto emissions = device.HostWrote(kIdentify, 50);
  ASSERT_EQ(emissions.size(), 1u);
  EXPECT_EQ(emissions[0].bytes[4], sim::kIdentify);
  // SetEcho changes the setting on a running device, so the next write yields both echo and reply.
  device.SetEcho(true);
  EXPECT_EQ(device.HostWrote(kIdentify, 60).size(), 2u);
}

// A command, its arguments, and the delay after which its reply is due.
struct TimingCase {
  uint8_t command;
  std::vector<uint8_t> args;
  uint32_t delayMs;
};

class ReplyTimingTest : public testing::TestWithParam<TimingCase> {};

TEST_P(ReplyTimingTest, ReplyIsDueAfterTheCommandsProcessingTime) {
  sim::DeviceOptions options = WithPowerDelay(0);
  options.replyDelayMs = 3;
  options.writeDelayMs = 25;
  sim::Device device(options);
  // PowerCycle(0) makes the bootloader ready, so the request at 1000 is answered within this call.
  // Echo is off, so the single emission is the reply.
  device.PowerCycle(0);
  const auto emissions =
      device.HostWrote(sim::BuildRequest(252, GetParam().command, GetParam().args), 1000);
  ASSERT_EQ(emissions.size(), 1u);
  EXPECT_EQ(emissions[0].atMs, 1000 + GetParam().delayMs);
}

// Identify, a settings page read and loading one 128-byte chunk take replyDelayMs, 3 ms. Storing a
// settings region and programming a block take writeDelayMs, 25 ms.
INSTANTIATE_TEST_SUITE_P(
    Commands, ReplyTimingTest,
    testing::Values(TimingCase{sim::kIdentify, {}, 3},
                    TimingCase{sim::kReadSettingsPage, Word(1), 3},
                    TimingCase{sim::kLoadBlockChunk, Concat({0}, std::vector<uint8_t>(128)), 3},
                    TimingCase{sim::kStoreSettingsRegion, Concat(Word(0), Word(20)), 25},
                    TimingCase{sim::kProgramBlock, Hex("00 00 00 9D"), 25}));

}  // namespace

// Pure parts of the command set: chunk size, the ProgramBlock result table, the gauge's rounding,
// and the wait for the bootloader on the wire.

#include "commands.h"

#include "boot_fixture.h"
#include "step_parts.h"
#include "wait_bootloader.h"

namespace {

TEST(ChunkSize, Is128OnlyAbove8000Hex) {
  EXPECT_EQ(boot::ChunkSize(0x0000), 32u);
  EXPECT_EQ(boot::ChunkSize(0x8000), 32u);
  EXPECT_EQ(boot::ChunkSize(0x8001), 128u);
  EXPECT_EQ(boot::ChunkSize(0xFFFF), 128u);
}

TEST(ProgramBlockFailure, TestsEraseBitsFirstThenTheWriteResult) {
  struct Case {
    uint8_t erase, write;
    const char* text;  // nullptr: success
  };
  const Case cases[] = {
      {0x00, 0, nullptr},
      {0x01, 0, "Низкое питание устройства(1)."},
      {0x03, 3, "Низкое питание устройства(1)."},
      {0x02, 3, "Ошибка стирания памяти программ."},
      {0x00, 1, "Ошибка адресации (1)."},
      {0x00, 2, "Ошибка адресации (2)."},
      {0x00, 3, "Сбой при записи."},
      {0x00, 4, "Низкое питание устройства(2)."},
      {0xFC, 0, nullptr},
      {0x00, 5, nullptr},
      {0x00, 255, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.erase) << "," << int(c.write));
    const auto failure = boot::ProgramBlockFailure(c.erase, c.write);
    if (c.text) {
      EXPECT_EQ(failure, std::optional<std::string>(c.text));
    } else {
      EXPECT_FALSE(failure);
    }
  }
}

TEST(RoundHalfEven, HalvesGoToTheEvenNeighbour) {
  EXPECT_EQ(boot::RoundHalfEven(100, 8), 12);   // 12.5
  EXPECT_EQ(boot::RoundHalfEven(300, 8), 38);   // 37.5
  EXPECT_EQ(boot::RoundHalfEven(700, 8), 88);   // 87.5
  EXPECT_EQ(boot::RoundHalfEven(100, 127), 1);  // 0.79
  EXPECT_EQ(boot::RoundHalfEven(200, 3), 67);
  EXPECT_EQ(boot::RoundHalfEven(5, 2), 2);
  EXPECT_EQ(boot::RoundHalfEven(7, 2), 4);
}

class WaitTest : public StepFixture {};

TEST_F(WaitTest, RepeatsIdentifyWithThePortReopenedUntilTheBootloaderAnswers) {
  sim::DeviceOptions options = DefaultOptions();
  options.powerDelayMs = 2000;
  MakeDevice(options);
  link->SetActive(true);
  platform::ScriptedProgress progress;
  const uint32_t start = clock.TickMs();
  const std::optional<boot::Identification> device =
      boot::WaitForBootloader(*link, progress, messages, clock);
  ASSERT_TRUE(device.has_value());
  EXPECT_EQ(link->LastReplyTimeoutMs(), 100u);
  EXPECT_EQ(device->DeviceVersion, 0x8102);
  // The request to reconnect the power came with the first unanswered Identify, and went when the
  // device answered.
  EXPECT_EQ(progress.labels,
            (std::vector<std::string>{"Переподключите питание МК", "МК на связи."}));
  // Every request was an Identify; each unanswered pass reopened the port.
  for (const std::string& frame : Frames()) EXPECT_EQ(frame, "06 FC 01 00 01 FC");
  EXPECT_GT(serial.openCount, 2);
  EXPECT_GE(clock.TickMs() - start, 2000u);
  EXPECT_TRUE(ui.shown.empty());
}

// Replies that are no sensible answer to Identify keep the wait going, as no answer does; the wait
// ends with the device's identification once it answers properly.
TEST_F(WaitTest, ABadAnswerToIdentifyOnlyRepeatsTheWait) {
  const char* faults[] = {
      "truncate=5:cmd=1:count=3",   // a reply cut short
      "zero-header:cmd=1:count=3",  // a reply from no bootloader
      "bad-length:cmd=1:count=3",   // a length byte that holds no identification
      "corrupt:cmd=1:count=3",      // a bad checksum
      "delay=130:cmd=1:count=3",    // a device busy starting up: the reply comes late
      "no-echo:cmd=1:count=3",      // the request's echo missing
  };
  for (const char* fault : faults) {
    SCOPED_TRACE(fault);
    MakeDevice();
    std::string error;
    const std::optional<sim::FaultRule> rule = sim::ParseFault(fault, error);
    ASSERT_TRUE(rule) << error;
    device->device.AddFault(*rule);
    link->SetActive(true);
    platform::ScriptedProgress progress;
    const std::optional<boot::Identification> answered =
        boot::WaitForBootloader(*link, progress, messages, clock);
    ASSERT_TRUE(answered.has_value());
    EXPECT_EQ(answered->DeviceType, 7);
    EXPECT_EQ(answered->DeviceVersion, 0x8102);
    EXPECT_EQ(progress.labels,
              (std::vector<std::string>{"Переподключите питание МК", "МК на связи."}));
    EXPECT_TRUE(ui.shown.empty());
  }
}

// A device that answers the first Identify is never asked to be reconnected.
TEST_F(WaitTest, ADeviceThatAnswersAtOnceGetsNoReconnectPrompt) {
  MakeDevice();
  link->SetActive(true);
  platform::ScriptedProgress progress;
  ASSERT_TRUE(boot::WaitForBootloader(*link, progress, messages, clock).has_value());
  EXPECT_TRUE(progress.labels.empty());
  EXPECT_EQ(Frames(), std::vector<std::string>{"06 FC 01 00 01 FC"});
}

TEST_F(WaitTest, CancelIsSeenAfterAnUnansweredPass) {
  sim::DeviceOptions options = DefaultOptions();
  options.powerDelayMs = 1000000;
  MakeDevice(options);
  link->SetActive(true);
  platform::ScriptedProgress progress;
  progress.cancelled = true;
  EXPECT_FALSE(boot::WaitForBootloader(*link, progress, messages, clock).has_value());
  // One pass: the link's three attempts of one Identify.
  EXPECT_EQ(Frames().size(), 3u);
}

}  // namespace

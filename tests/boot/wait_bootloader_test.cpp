// The wait for the bootloader against answers that carry no identification: the wait goes on as
// for no answer at all, and the step completes once the device answers properly. And what the
// wait tells its progress window of its phase: each unanswered pass, then the answer.

#include "wait_bootloader.h"

#include "boot_fixture.h"
#include "commands.h"

namespace {

struct FirstAnswerCase {
  const char* name;
  // What the line gives back to the first Identify: bytes and how many ms after the request.
  std::vector<std::pair<std::vector<uint8_t>, uint32_t>> deliveries;
};

void PrintTo(const FirstAnswerCase& c, std::ostream* os) {
  *os << c.name;
}

class WaitForBootloaderFirstAnswer : public StepFixture,
                                     public ::testing::WithParamInterface<FirstAnswerCase> {};

TEST_P(WaitForBootloaderFirstAnswer, WithoutTheIdentificationTheWaitGoesOn) {
  MakeDevice();
  // The first Identify never reaches the device: the line answers it as the case says.
  const auto toDevice = Line().onWrite;
  bool first = true;
  Line().onWrite = [&](const std::vector<uint8_t>& bytes, uint32_t tick) {
    if (!first) return toDevice(bytes, tick);
    first = false;
    for (const auto& [answer, afterMs] : GetParam().deliveries)
      Line().Deliver(answer, tick + afterMs);
  };
  link->SetActive(true);
  const std::unique_ptr<platform::Progress> progress = ui.CreateProgress();

  const std::optional<boot::Identification> id =
      boot::WaitForBootloader(*link, *progress, messages, clock);
  ASSERT_TRUE(id.has_value());
  EXPECT_EQ(id->DeviceType, 7);
  EXPECT_EQ(id->DeviceVersion, 0x8102);
  EXPECT_FALSE(first);
  EXPECT_EQ(Commands(), std::vector<int>{1});
}

const std::vector<uint8_t> kIdentifyRequest = BootRequest(1, {});

INSTANTIATE_TEST_SUITE_P(
    Cases, WaitForBootloaderFirstAnswer,
    ::testing::Values(
        // A device just plugged in into a USB port, under a real CDC ACM driver: the echo of the
        // request comes after the 100 ms of the echo wait, where the reply is awaited, and is a
        // frame of the bootloader's address and the Identify command with no data.
        FirstAnswerCase{"LateEchoTakenForTheReply", {{kIdentifyRequest, 150}}},
        FirstAnswerCase{"ReplyWithTheDeviceTypeOnly",
                        {{kIdentifyRequest, 0}, {BootRequest(1, {0x07}), 5}}}),
    [](const ::testing::TestParamInfo<FirstAnswerCase>& info) { return info.param.name; });

struct PhaseCase {
  const char* name;
  int unansweredPasses;  // passes whose Identify never reaches the device
  std::vector<int> phases;
  std::vector<std::string> labels;
};

void PrintTo(const PhaseCase& c, std::ostream* os) {
  *os << c.name;
}

class WaitForBootloaderPhase : public StepFixture,
                               public ::testing::WithParamInterface<PhaseCase> {};

TEST_P(WaitForBootloaderPhase, IsToldPassByPassAndThenTheAnswer) {
  MakeDevice();
  // Each pass sends Identify up to three times.
  const auto toDevice = Line().onWrite;
  int swallowed = 3 * GetParam().unansweredPasses;
  Line().onWrite = [&](const std::vector<uint8_t>& bytes, uint32_t tick) {
    if (swallowed > 0) {
      --swallowed;
      return;
    }
    toDevice(bytes, tick);
  };
  link->SetActive(true);
  const std::unique_ptr<platform::Progress> progress = ui.CreateProgress();

  ASSERT_TRUE(boot::WaitForBootloader(*link, *progress, messages, clock).has_value());
  const auto& shown = static_cast<const platform::ScriptedProgress&>(*progress);
  EXPECT_EQ(shown.waitPhases, GetParam().phases);
  EXPECT_EQ(shown.labels, GetParam().labels);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WaitForBootloaderPhase,
    ::testing::Values(PhaseCase{"AnswersAtOnce", 0, {0}, {}},
                      PhaseCase{"AnswersAtTheFourthPass",
                                3,
                                {1, 2, 3, 0},
                                {"Переподключите питание МК", "МК на связи."}}),
    [](const ::testing::TestParamInfo<PhaseCase>& info) { return info.param.name; });

}  // namespace

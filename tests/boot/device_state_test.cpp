// What the steps say the device holds when they end, from the device's own answers: an upload or
// a restore stopped by the device at each point of its writing, and the read-back after a restore.

#include <string>
#include <utility>
#include <vector>

#include "boot_fixture.h"
#include "restore.h"
#include "restore_verify.h"
#include "rom_file.h"
#include "settings_file.h"
#include "upload.h"

namespace {

using Bytes = std::vector<uint8_t>;
using boot::DeviceState;
using boot::Outcome;

enum class Run { Upload, Restore, RestoreAndVerify };

struct StateCase {
  const char* name;
  Run run;
  const char* fault;  // the device's fault (sim::ParseFault), or empty
  uint16_t fileVersion;
  bool spoilBeforeVerify;  // a written byte changes in the device before the read-back
  Outcome outcome;
  DeviceState state;
};

void PrintTo(const StateCase& c, std::ostream* os) {
  *os << c.name;
}

class StepDeviceState : public StepFixture, public ::testing::WithParamInterface<StateCase> {};

TEST_P(StepDeviceState, FollowsWhatTheDeviceAnswered) {
  const StateCase& c = GetParam();
  sim::DeviceOptions options = DefaultOptions();
  if (*c.fault) {
    std::string error;
    options.faults.push_back(*sim::ParseFault(c.fault, error));
  }
  MakeDevice(options);
  boot::StepReport report;
  if (c.run == Run::Upload) {
    ui.fileChoices.push_back(
        WriteFile("firmware.rom", sim::MakeRomImage(7, c.fileVersion, 2, 0x1D000000)));
    report = boot::Upload(*env);
  } else {
    const Bytes& memory = device->device.SettingsMemory();
    Bytes image(memory.begin() + 32, memory.begin() + 4096);
    for (size_t k = 96; k < 1218 - 32; ++k) image[k] ^= 0x5A;
    ui.confirmations.push_back(platform::kAnswerYes);
    ui.fileChoices.push_back(WriteFile("s.brev", boot::BuildSettingsFile(c.fileVersion, image)));
    report = boot::Restore(*env);
    if (c.run == Run::RestoreAndVerify && report.Done()) {
      if (c.spoilBeforeVerify) {
        Bytes& settings = device->device.SettingsMemory();
        settings[200] = static_cast<uint8_t>(image[200 - 32] ^ 0xFF);
      }
      boot::VerifyRestore(*env, report);
    }
  }
  EXPECT_EQ(report, c.outcome);
  EXPECT_EQ(report.deviceState, c.state);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StepDeviceState,
    ::testing::Values(
        // The firmware does not fit the device: refused before anything is sent.
        StateCase{"UploadRefused", Run::Upload, "", 0x8103, false, Outcome::Refused,
                  DeviceState::Untouched},
        // The device fails to erase block 0: its program memory may be half erased.
        StateCase{"ProgramBlockFails", Run::Upload, "program-result=02,03:at=1,2,3", 0x8102, false,
                  Outcome::Failed, DeviceState::FirmwareIncomplete},
        // Block 0 programmed, a chunk of block 1 never answered.
        StateCase{"ChunkUnanswered", Run::Upload, "drop:cmd=10:at=40:count=3", 0x8102, false,
                  Outcome::Failed, DeviceState::FirmwareIncomplete},
        // Every block programmed; the reset marker not stored.
        StateCase{"MarkerNotStored", Run::Upload, "busy:cmd=7", 0x8102, false, Outcome::Failed,
                  DeviceState::FirmwareUnfinished},
        // The marker stored, the end of loading unanswered: the firmware is in place.
        StateCase{"FinishUnanswered", Run::Upload, "drop:cmd=6", 0x8102, false, Outcome::Done,
                  DeviceState::FirmwareResetPending},
        StateCase{"UploadDone", Run::Upload, "", 0x8102, false, Outcome::Done,
                  DeviceState::FirmwareResetPending},
        // A backup of another device version: refused before the table is read.
        StateCase{"RestoreRefused", Run::Restore, "", 0x8103, false, Outcome::Refused,
                  DeviceState::Untouched},
        // The first entry written, the second refused by a busy device.
        StateCase{"RestoreStopsWriting", Run::Restore, "busy:cmd=4:at=3:count=3", 0x8102, false,
                  Outcome::Failed, DeviceState::SettingsIncomplete},
        StateCase{"RestoreDone", Run::Restore, "", 0x8102, false, Outcome::Done,
                  DeviceState::SettingsUnverified},
        StateCase{"ReadBackEqual", Run::RestoreAndVerify, "", 0x8102, false, Outcome::Done,
                  DeviceState::Serviced},
        StateCase{"ReadBackDiffers", Run::RestoreAndVerify, "", 0x8102, true, Outcome::Failed,
                  DeviceState::SettingsDiffer},
        // The read-back's pages never answered: written, not verified.
        StateCase{"ReadBackUnanswered", Run::RestoreAndVerify, "drop:cmd=5:at=4:count=30", 0x8102,
                  false, Outcome::Failed, DeviceState::SettingsUnverified}),
    [](const ::testing::TestParamInfo<StateCase>& info) { return info.param.name; });

// The result line's word: states the user is told alike share it.
TEST(DeviceStateWord, NamesWhatTheResultLineSays) {
  const std::pair<DeviceState, const char*> cases[] = {
      {DeviceState::Untouched, "untouched"},
      {DeviceState::FirmwareIncomplete, "firmwareIncomplete"},
      {DeviceState::FirmwareUnfinished, "firmwareIncomplete"},
      {DeviceState::FactorySettings, "factorySettings"},
      {DeviceState::SettingsIncomplete, "settingsIncomplete"},
      {DeviceState::SettingsUnverified, "settingsIncomplete"},
      {DeviceState::SettingsDiffer, "settingsIncomplete"},
      {DeviceState::LayoutChanged, "layoutChanged"}};
  for (const auto& [state, word] : cases) {
    EXPECT_EQ(std::string(boot::DeviceStateWord(state)), word);
  }
}

}  // namespace

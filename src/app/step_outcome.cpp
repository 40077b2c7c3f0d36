#include "step_outcome.h"

#include "app_texts.h"
#include "boot_texts.h"

namespace app {

const char* StepName(WindowStep step) {
  switch (step) {
    case WindowStep::Backup:
      return "backup";
    case WindowStep::Upload:
      return "upload";
    case WindowStep::Restore:
      break;
  }
  return "restore";
}

namespace {

// The window's words for what a failed upload or restore left in the device.
const char* StateText(boot::DeviceState state) {
  switch (state) {
    case boot::DeviceState::FirmwareIncomplete:
      return boot::texts::kStateFirmwareIncomplete;
    case boot::DeviceState::FirmwareUnfinished:
      return texts::kStateFirmwareUnfinished;
    case boot::DeviceState::SettingsIncomplete:
      return texts::kStateSettingsIncomplete;
    case boot::DeviceState::SettingsDiffer:
      return texts::kStateSettingsDiffer;
    case boot::DeviceState::SettingsUnverified:
      return texts::kStateSettingsUnchecked;
    default:
      return texts::kStateNothingWritten;
  }
}

}  // namespace

std::string StateLine(WindowStep step, const boot::StepReport& report) {
  if (step == WindowStep::Backup) return {};
  if (report.outcome != boot::Outcome::Failed && report.outcome != boot::Outcome::Refused) {
    return {};
  }
  const boot::DeviceState state = report.deviceState;
  if (state != boot::DeviceState::Untouched) return StateText(state);
  // Nothing written, and what to do next: a file or a device that does not fit is refused before
  // anything is written; a link that failed is worth another try; a device whose table the file
  // cannot go into is not.
  const char* next = report.outcome == boot::Outcome::Refused ? texts::kNextOtherFile
                     : report.stage == boot::Stage::CheckFile ? ""
                                                              : texts::kNextRetry;
  return std::string(StateText(state)) + next;
}

std::optional<HeldBox> OneBox(const std::vector<HeldBox>& held,
                              const std::vector<std::string>& added) {
  if (held.empty()) return std::nullopt;
  HeldBox box;
  for (const HeldBox& each : held) {
    if (!box.text.empty()) box.text += '\n';
    box.text += each.text;
    box.error = box.error || each.error;
  }
  for (const std::string& line : added) {
    if (!line.empty()) box.text += '\n' + line;
  }
  return box;
}

}  // namespace app

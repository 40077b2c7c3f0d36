#include "step_outcome.h"

#include <QFileInfo>
#include <QString>

#include "app_texts.h"
#include "boot_texts.h"
#include "file_io.h"
#include "link_texts.h"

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

std::string StateLine(WindowStep step, const boot::StepReport& report) {
  if (step == WindowStep::Backup) return {};
  switch (report.outcome) {
    case boot::Outcome::Refused:
      // A file or a device that does not fit is refused before anything is written.
      return std::string(texts::kStateNothingWritten) + texts::kNextOtherFile;
    case boot::Outcome::Failed:
      break;
    default:
      return {};
  }
  if (!report.DeviceChanged()) {
    // A link that failed is worth another try; a device whose table the file cannot go into is not.
    return std::string(texts::kStateNothingWritten) +
           (report.stage == boot::Stage::CheckFile ? "" : texts::kNextRetry);
  }
  if (step == WindowStep::Upload) {
    return report.stage == boot::Stage::Finish ? texts::kStateFirmwareUnfinished
                                               : boot::texts::kStateFirmwareIncomplete;
  }
  if (report.stage != boot::Stage::Verify) return texts::kStateSettingsIncomplete;
  // The read-back either found a byte that differs or could not be finished.
  return report.verify && report.verify->firstDifference ? texts::kStateSettingsDiffer
                                                         : texts::kStateSettingsUnchecked;
}

TraceFile WriteTraceFile(const dl::FrameTrace& trace, const std::string& folder,
                         const std::string& title, const std::string& portPath,
                         const boot::LocalDateTime& when) {
  const std::string stem = dl::TraceFileStem(boot::SettingsFileStem(when), portPath);
  const std::string text = trace.FileText(title);
  const std::optional<std::string> shared = platform::SharedFolderRefusal(folder);
  const std::optional<std::string> path =
      shared ? std::nullopt
             : platform::WriteNewFileWhole(folder, stem, ".log",
                                           std::vector<uint8_t>(text.begin(), text.end()));
  if (!path) {
    return {{},
            dl::kTraceNotWritten + stem + ".log в " + folder + " (" +
                shared.value_or(platform::LastErrorText()) + ")."};
  }
  const std::string absolute =
      QFileInfo(QString::fromStdString(*path)).absoluteFilePath().toStdString();
  return {absolute, dl::kTraceWritten + absolute};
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

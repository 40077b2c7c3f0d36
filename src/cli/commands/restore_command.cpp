// pic32boot-cli restore FILE.brev [--yes] [--verify] [--other-device]: step 3 of the window, the
// settings restore. Its confirmation is asked on the terminal; without one, --yes must answer it.
// With --verify the entries written are read back and compared with the bytes sent. A file that the
// service record says was read from another device is refused unless --other-device is given.

#include <CLI/CLI.hpp>
#include <QJsonArray>

#include "boot_texts.h"
#include "cli_texts.h"
#include "commands/command_set.h"
#include "file_io.h"
#include "restore.h"
#include "restore_verify.h"
#include "run/device_step.h"
#include "run/exit_status.h"
#include "settings_file.h"
#include "terminal/terminal_question.h"
#include "text_escape.h"
#include "visit/backup_owner.h"

namespace cli {
namespace {

// "1", "1–3": the entries a stopped restore wrote, which are always the first ones.
std::string WrittenRange(size_t count) {
  return count == 1 ? "1" : "1–" + std::to_string(count);
}

}  // namespace

std::string RestoreInterruptedText(const boot::StepReport& report) {
  // The restore stops on an interrupt while it waits, at its question, or between two entries.
  const size_t written = report.entriesWritten.size();
  if (written == 0) return texts::kInterruptedBeforeWriting;
  return texts::kInterruptedRestore + WrittenRange(written) + texts::kInterruptedRestoreEnd;
}

bool SoundSettingsFile(TerminalUi& ui, const std::string& path, const std::vector<uint8_t>& bytes) {
  const std::optional<boot::SettingsFile> file = boot::ParseSettingsFile(bytes);
  const std::optional<std::string> damage =
      file ? boot::SettingsFileDamage(*file) : std::optional<std::string>("too short");
  if (!damage) return true;
  ui.ShowError(platform::TerminalSafe(path) + ": " + boot::texts::kSettingsFileDamaged);
  ui.Say(texts::kDamageReason + *damage + ".");
  return false;
}

void NoteRestoreResult(CommandContext& context, const boot::StepReport& report) {
  if (report.outcome == boot::Outcome::NotStarted && report.stage == boot::Stage::Confirm &&
      !context.interrupt.Received()) {
    context.ui.Say(texts::kRestoreDeclined);
  }
  QJsonArray numbers;
  for (const boot::WrittenEntry& entry : report.entriesWritten) numbers.append(entry.number);
  context.result.insert("entriesWritten", numbers);
  // A check that compared no byte verified nothing: no "verified" for it.
  if (report.verify && !report.Verified()) {
    context.result.insert("nothingToVerify", true);
  } else if (report.verify) {
    context.result.insert("verified", *report.Verified());
    if (const auto& d = report.verify->firstDifference) {
      context.result.insert("difference", QJsonObject{{"entry", d->entry},
                                                      {"address", d->address},
                                                      {"device", d->device},
                                                      {"file", d->file}});
      context.summary = boot::DifferenceText(*d);
    }
  }
}

namespace {

class RestoreCommand : public Command {
 public:
  CLI::App* Define(CLI::App& parent) override {
    CLI::App* sub = parent.add_subcommand(
        "restore", "Write the settings of a .brev file back into the device.");
    sub->add_option("FILE", file_, "settings file (.brev) saved from a device of this version")
        ->required()
        ->type_name("");
    sub->add_flag("-y,--yes", yes_, "answer the confirmation Yes (needed without a terminal)");
    sub->add_flag("--verify", verify_,
                  "read the written entries back and compare them with the file; a difference "
                  "ends with status 1");
    sub->add_flag("--other-device", otherDevice_,
                  "write the file even when the service record says it was read from another "
                  "device (without it: status 3, nothing written)");
    return sub;
  }

  bool Confirms() const override { return true; }
  bool AssumeYes() const override { return yes_; }

  void CheckUsage() const override {
    if (!yes_ && !TerminalAvailable()) {
      throw UsageError(
          "restore asks for a confirmation on the terminal and there is none; give --yes to "
          "answer it");
    }
  }

  int Run(CommandContext& context) const override {
    context.record.fileRestored = platform::AbsolutePath(file_);
    context.result.insert("file", platform::JsonText(context.record.fileRestored));
    std::optional<std::vector<uint8_t>> bytes =
        ReadNamedFile(context.ui, file_, boot::kSettingsFileMaxBytes);
    if (!bytes) return kExitFileRefused;
    if (!SoundSettingsFile(context.ui, file_, *bytes)) return kExitFileRefused;
    const BackupOwnerCheck owner(context, file_, *bytes, otherDevice_);
    DeviceStep step;
    step.acceptDevice = [&owner](const boot::StepReport& report) { return owner.Accept(report); };
    step.file = NamedFile{file_, std::move(*bytes)};
    const bool verify = verify_;
    step.run = [verify](boot::StepEnv& env) {
      boot::StepReport report = boot::Restore(env);
      // Against the bytes the restore sent, as it reported them.
      if (report.Done() && verify) boot::VerifyRestore(env, report);
      return report;
    };
    step.interruptedText = RestoreInterruptedText;
    const StepRun run = RunDeviceStep(context, std::move(step));
    NoteRestoreResult(context, run.report);
    return run.status;
  }

 private:
  std::string file_;
  bool yes_ = false;
  bool verify_ = false;
  bool otherDevice_ = false;
};

}  // namespace

std::unique_ptr<Command> MakeRestoreCommand() {
  return std::make_unique<RestoreCommand>();
}

}  // namespace cli

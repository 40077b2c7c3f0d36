// pic32boot-cli backup [--dir DIR]: step 1 of the window, the settings backup. The path of the
// file written goes to standard output.

#include <CLI/CLI.hpp>

#include "backup.h"
#include "cli_texts.h"
#include "commands/command_set.h"
#include "digest.h"
#include "file_io.h"
#include "run/device_step.h"
#include "run/exit_status.h"
#include "text_escape.h"

namespace cli {
namespace {

class BackupCommand : public Command {
 public:
  CLI::App* Define(CLI::App& parent) override {
    CLI::App* sub = parent.add_subcommand(
        "backup", "Save the device's settings in a new .brev file; print its path.");
    sub->add_option("--dir", dir_,
                    "folder for the file (default: the window's, the program's folder or else "
                    "~/.local/share/pic32boot)")
        ->type_name("DIR");
    return sub;
  }

  int Run(CommandContext& context) const override {
    const std::string folder = dir_.empty() ? SettingsFolder(context.place) : dir_;
    // The folder is checked before the device is asked for anything, so that the user does not
    // reconnect the device for a file that cannot be written.
    if (!UsableBackupFolder(context.ui, folder)) return kExitFileRefused;
    DeviceStep step;
    step.backupDir = folder;
    step.run = [](boot::StepEnv& env) { return boot::Backup(env); };
    step.interruptedText = [](const boot::StepReport&) -> std::string {
      return texts::kInterruptedBackup;
    };
    const StepRun run = RunDeviceStep(context, std::move(step));
    const int status = run.status;
    if (status == kExitDone && !run.report.backupWritten.empty()) {
      // The name's own bytes (a folder named in another encoding than UTF-8 included); escaped
      // only where it is shown: one line on standard output, whatever the name holds.
      const std::string path = platform::AbsolutePath(run.report.backupWritten);
      context.result.insert("file", platform::JsonText(path));
      context.summary = platform::TerminalSafe(path);
      context.record.backupWritten = path;
      context.record.backupSha256 = platform::DigestOf(run.report.backupBytes).sha256;
      if (!context.options.json) {
        std::fprintf(context.results, "%s\n", platform::TerminalSafe(path).c_str());
        std::fflush(context.results);
      }
    }
    return status;
  }

 private:
  std::string dir_;
};

}  // namespace

std::unique_ptr<Command> MakeBackupCommand() {
  return std::make_unique<BackupCommand>();
}

}  // namespace cli

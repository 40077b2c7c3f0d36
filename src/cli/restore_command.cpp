// pic32boot-cli restore FILE.brev [--yes]: step 3 of the window, the settings restore. Its
// confirmation is asked on the terminal; without one, --yes must answer it.

#include <CLI/CLI.hpp>

#include "cli_texts.h"
#include "device_step.h"
#include "exit_status.h"
#include "restore.h"
#include "terminal_question.h"

namespace cli {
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
    return sub;
  }

  bool AssumeYes() const override { return yes_; }

  void CheckUsage() const override {
    if (!yes_ && !TerminalAvailable()) {
      throw UsageError(
          "restore asks for a confirmation on the terminal and there is none; give --yes to "
          "answer it");
    }
  }

  int Run(CommandContext& context) override {
    if (!CheckReadableFile(context.ui, file_)) return kExitFileRefused;
    context.ui.SetChosenFile(file_);
    DeviceStep step;
    step.run = [](boot::StepEnv& env) { return boot::Restore(env); };
    // The restore can only be interrupted at its question or while it waits for the device.
    step.interruptedText = [](const std::string&) -> std::string {
      return texts::kInterruptedBeforeWriting;
    };
    const int status = RunDeviceStep(context, step);
    if (status == kExitFailed && context.ui.LastAnswer() == false &&
        !context.interrupt.Received()) {
      context.ui.Say(texts::kRestoreDeclined);
    }
    return status;
  }

 private:
  std::string file_;
  bool yes_ = false;
};

}  // namespace

std::unique_ptr<Command> MakeRestoreCommand() {
  return std::make_unique<RestoreCommand>();
}

}  // namespace cli

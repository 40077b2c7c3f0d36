#pragma once
// Running one bootloader step of boot/ against the device on the chosen port: the link made as the
// window makes it, the port the user named (and no other), and the step's ending turned into an
// exit status with what was left unfinished said.

#include <functional>
#include <string>

#include "command.h"
#include "step_env.h"

namespace cli {

struct DeviceStep {
  std::function<boot::Outcome(boot::StepEnv&)> run;
  // What an interrupt left unfinished, from the last text of the progress window.
  std::function<std::string(const std::string& lastLabel)> interruptedText;
  // Folder for new settings backups.
  std::string backupDir;
};

int RunDeviceStep(CommandContext& context, const DeviceStep& step);

// Checks that `path` is a file that can be read, as the window's open dialog admits only existing
// files. Says why not (naming the file) and returns false otherwise.
bool CheckReadableFile(TerminalUi& ui, const std::string& path);

}  // namespace cli

#pragma once
// Running one step against the device on the chosen port: the link made as the window makes it,
// the port the user named (and no other), and the step's ending turned into an exit status with
// what was left unfinished said.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "command.h"
#include "step_env.h"

namespace cli {

struct DeviceStep {
  std::function<boot::Outcome(boot::StepEnv&)> run;
  // What an interrupt left unfinished, from the last text of the progress window.
  std::function<std::string(const std::string& lastLabel)> interruptedText;
  // Folder for new settings backups.
  std::string backupDir;
  // Reopen a closed port on each pass of the wait for the device (the loaders' own wait does not).
  bool reopenInWait = false;
};

int RunDeviceStep(CommandContext& context, const DeviceStep& step);

// Makes `folder` for a new backup and checks that it may take one: writable, and not a folder every
// user may write without the sticky bit. False, with the reason shown, otherwise. Called before
// the device is asked for anything, so that nobody reconnects a device for a file that cannot be
// written.
bool UsableBackupFolder(TerminalUi& ui, const std::string& folder);

// Reads `path`, a file named on the command line, once and before any port is touched: a regular
// file of at most `maxBytes` (platform::ReadUserFile). Nothing, with the reason shown naming the
// file, for anything else. The bytes are what the step uses (TerminalUi::SetChosenFile): the path
// is not opened again.
std::optional<std::vector<uint8_t>> ReadNamedFile(TerminalUi& ui, const std::string& path,
                                                  uint64_t maxBytes);

// The port map with the window's bindings; the ini file is only read. A file that cannot be read
// is said.
platform::PortTable LoadPortTable(CommandContext& context);

// The lines that say this user may not open `path` (errno `error`), and how to fix it when the
// reason is a missing permission.
std::vector<std::string> NoAccessText(const std::string& path, int error);

}  // namespace cli

#pragma once
// Running one step against the device on the chosen port: the link made as the window makes it,
// the port the user named (and no other), and the step's ending turned into an exit status with
// what was left unfinished said.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "run/command.h"
#include "step_env.h"

namespace cli {

// A file named on the command line and the bytes read from it.
struct NamedFile {
  std::string path;
  std::vector<uint8_t> bytes;
};

struct DeviceStep {
  std::function<boot::StepReport(boot::StepEnv&)> run;
  // What an interrupt left unfinished, from the step's report.
  std::function<std::string(const boot::StepReport&)> interruptedText;
  // Folder for new settings backups.
  std::string backupDir;
  // The file the step works on, read before the port was touched; none for a step without one.
  std::optional<NamedFile> file;
  // See boot::StepEnv::acceptDevice.
  std::function<bool(const boot::StepReport&)> acceptDevice;
  // Reopen a closed port on each pass of the wait for the device (the loaders' own wait does not).
  bool reopenInWait = false;
};

// How a step on the device ended: the exit status, and the step's report (empty when the step
// never ran: an interrupt before it, a port this user may not open).
struct StepRun {
  int status = 0;
  boot::StepReport report;
};

StepRun RunDeviceStep(CommandContext& context, DeviceStep step);

// What an interrupt left unfinished of an upload or a restore, from its report.
std::string UploadInterruptedText(const boot::StepReport& report);
std::string RestoreInterruptedText(const boot::StepReport& report);

// Whether a settings file named on the command line is one a restore could write back: its own
// table of entries sound. False, with the reason shown naming the file, before any port is touched.
bool SoundSettingsFile(TerminalUi& ui, const std::string& path, const std::vector<uint8_t>& bytes);

// A restore's result in the run's --json result: the entries written, whether the check found
// them in the device, and its first difference (also the run's summary); and, when the user
// answered No to its question, that nothing was written.
void NoteRestoreResult(CommandContext& context, const boot::StepReport& report);

// Makes `folder` for a new backup and checks that it may take one: writable, and not a folder every
// user may write without the sticky bit. False, with the reason shown, otherwise. Called before
// the device is asked for anything, so that nobody reconnects a device for a file that cannot be
// written.
bool UsableBackupFolder(TerminalUi& ui, const std::string& folder);

// Reads `path`, a file named on the command line, once and before any port is touched: a regular
// file of at most `maxBytes` (platform::ReadUserFile). Nothing, with the reason shown naming the
// file, for anything else. The bytes are what the step uses (DeviceStep::file): the path is not
// opened again.
std::optional<std::vector<uint8_t>> ReadNamedFile(TerminalUi& ui, const std::string& path,
                                                  uint64_t maxBytes);

// The port map with the window's bindings; the ini file is only read. A file that cannot be read
// is said.
platform::PortTable LoadPortTable(CommandContext& context);

}  // namespace cli

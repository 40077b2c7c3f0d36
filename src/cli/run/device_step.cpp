#include "run/device_step.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>

#include "backup.h"
#include "boot_texts.h"
#include "cli_texts.h"
#include "file_io.h"
#include "port_holders.h"
#include "port_table.h"
#include "ports/port_access.h"
#include "ports/port_map.h"
#include "run/device_session.h"
#include "run/exit_status.h"
#include "serial_port_node.h"
#include "step_facts.h"

namespace cli {
namespace {

// Names the port used: its number too when the user gave one or the map holds the path. Its exit
// status, with the reason shown, when the port is not to be used at all: something that is no
// serial line (wrong usage: nothing is opened), or a port this user may not open.
std::optional<int> AnnouncePort(TerminalUi& ui, const ResolvedPort& port) {
  ui.Say(port.boundForRun ? boot::texts::kPortPrefix + port.path
                          : boot::texts::kPortPrefix + platform::PortLabel(port.number, port.path));
  if (port.path.empty()) {
    ui.SayError(boot::texts::kPortPrefix + platform::PortName(port.number) +
                boot::texts::kPortNotBound);
    return kExitUsage;
  }
  const platform::PortNodeCheck node = platform::CheckPortPath(port.path);
  if (node.kind == platform::PortNode::kNotSerial) {
    ui.SayError(platform::NotSerialPortText(port.path, node.reason));
    return kExitUsage;
  }
  if (node.kind == platform::PortNode::kMissing) {
    ui.Say(boot::texts::kPortPrefix + port.path + texts::kPortAbsentSuffix);
    return std::nullopt;
  }
  if (::access(port.path.c_str(), R_OK | W_OK) != 0) {
    for (const std::string& line : NoAccessText(port.path, errno)) ui.SayError(line);
    return kExitFailed;
  }
  return std::nullopt;
}

// A port held by another program (the window, a terminal program) is waited for like an absent
// one; without a word the user would only see the wait for the device.
void AnnounceHeldPort(TerminalUi& ui, const std::string& path) {
  const std::vector<platform::PortHolder> holders = platform::PortHolders(path);
  ui.Say(holders.empty() ? boot::texts::kPortPrefix + path + texts::kPortBusySuffix
                         : boot::texts::kPortPrefix + path + texts::kPortBusyBy +
                               platform::HoldersText(holders) + texts::kPortBusyWaiting);
}

// Puts the port, its USB serial number and the device as it answered into the run's record line
// when the step ends, on every way out.
class RecordFactsOnExit {
 public:
  RecordFactsOnExit(CommandContext& context, DeviceSession& session, const ResolvedPort& port,
                    const boot::StepReport& report)
      : context_(context), session_(session), port_(port), report_(report) {}
  ~RecordFactsOnExit() {
    try {
      platform::ServiceRecordEntry& record = context_.record;
      dl::TracingLink& link = session_.Link();
      record.portNumber = port_.boundForRun ? 0 : port_.number;
      boot::NoteStepFacts(record, report_, link.PortPath(link.PortNumber), &context_.usb);
    } catch (const std::exception&) {
      // The record goes without them.
    }
  }
  RecordFactsOnExit(const RecordFactsOnExit&) = delete;
  RecordFactsOnExit& operator=(const RecordFactsOnExit&) = delete;

 private:
  CommandContext& context_;
  DeviceSession& session_;
  const ResolvedPort& port_;
  const boot::StepReport& report_;
};

std::string Seconds(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", seconds);
  return text;
}

}  // namespace

platform::PortTable LoadPortTable(CommandContext& context) {
  PortMap map = ReadPortMap(context.place);
  // A visit loads the table for each step: each warning is said once.
  for (const std::string& warning : map.warnings) context.ui.SayErrorOnce(warning);
  if (!map.unreadable.empty()) context.ui.Say(map.unreadable);
  return std::move(map.table);
}

StepRun RunDeviceStep(CommandContext& context, DeviceStep step) {
  TerminalUi& ui = context.ui;
  StepRun run;
  if (context.interrupt.Received()) {
    ui.SayAfterInterrupt(step.interruptedText(run.report));
    run.status = kExitInterrupted;
    return run;
  }
  platform::PortTable table = LoadPortTable(context);
  const ResolvedPort port = ResolvePort(*context.port, table);
  // --port auto --wait with no device plugged in yet: no path to name until the wait finds it.
  const bool notPluggedIn = context.followed && context.followed->path.empty();
  if (notPluggedIn) {
    ui.Say(texts::kDeviceNotPluggedIn);
  } else if (const std::optional<int> status = AnnouncePort(ui, port)) {
    run.status = *status;
    return run;
  }

  boot::StepReport& report = run.report;
  bool waitExpired = false;
  try {
    DeviceSession session(context, port, step.reopenInWait);
    const RecordFactsOnExit facts(context, session, port, report);
    if (!session.PortWasFree() && ::access(port.path.c_str(), F_OK) == 0) {
      AnnounceHeldPort(ui, port.path);
    }
    platform::GivenFileSource files =
        step.file
            ? platform::GivenFileSource(std::move(step.file->path), std::move(step.file->bytes))
            : platform::GivenFileSource();
    boot::StepEnv env = session.Env(files, step.backupDir);
    env.acceptDevice = step.acceptDevice;
    report = step.run(env);
    waitExpired = session.WaitExpired();
    // The device found by the wait is the run's device from now on: the next step of a visit
    // starts on its port, and only with its serial number.
    const std::optional<platform::UsbSerialPort> found = session.Followed();
    if (notPluggedIn && found && !found->path.empty()) {
      context.followed = *found;
      context.port->path = found->path;
    }
  } catch (const boot::FileError& e) {
    ui.ShowError(e.what());
    run.status = kExitFileRefused;
    return run;
  } catch (const std::exception& e) {
    // Whatever leaves the step's own handling (making the session) is shown as it is.
    ui.ShowError(e.what());
    run.status = kExitFailed;
    return run;
  }

  run.status = StatusOf(report.outcome);
  if (context.interrupt.Received()) {
    switch (report.outcome) {
      case boot::Outcome::Done:
        ui.SayAfterInterrupt(texts::kInterruptedTooLate);
        break;
      case boot::Outcome::Cancelled:
      case boot::Outcome::NotStarted:
        ui.SayAfterInterrupt(step.interruptedText(report));
        run.status = kExitInterrupted;
        break;
      case boot::Outcome::Refused:
      case boot::Outcome::Failed:
        break;  // shown already, with its own status
    }
  } else if (waitExpired && report.outcome == boot::Outcome::Cancelled) {
    ui.SayError(texts::kWaitExpired + Seconds(*context.options.waitSeconds) +
                texts::kWaitExpiredEnd);
    run.status = kExitFailed;
  }
  return run;
}

bool UsableBackupFolder(TerminalUi& ui, const std::string& folder) {
  if (folder.empty()) {
    // No folder for the window's files at all: no home folder to put the per-user one in.
    ui.ShowError(texts::kCannotUseFolder + std::string("~/.local/share/pic32boot") +
                 texts::kNoHomeFolder);
    return false;
  }
  // By the bytes of its name: a name that is not UTF-8 is made as it was typed, never as another.
  if (!platform::MakeFolders(folder) || ::access(folder.c_str(), W_OK) != 0) {
    ui.ShowError(texts::kCannotUseFolder + folder + " (" + platform::ErrorText(errno) + ").");
    return false;
  }
  if (const std::optional<std::string> refusal = boot::BackupFolderRefusal(folder)) {
    ui.ShowError(*refusal);
    return false;
  }
  return true;
}

std::optional<std::vector<uint8_t>> ReadNamedFile(TerminalUi& ui, const std::string& path,
                                                  uint64_t maxBytes) {
  platform::UserFile file = platform::ReadUserFile(path, maxBytes);
  if (file.Read()) return std::move(file.bytes);
  ui.ShowError(platform::CannotReadText(path, file));
  return std::nullopt;
}

}  // namespace cli

#pragma once
// One command of pic32boot-cli: it adds its subcommand (with its own options and arguments) to the
// parser, and runs once the command line has been read. New commands are added to MakeCommands
// (commands/command_set.h). In gang mode Run is called on several threads at once, one per port: it
// must not change the command object.

#include <QJsonObject>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "device_state.h"
#include "ports/port_argument.h"
#include "ports/program_place.h"
#include "service_record.h"
#include "terminal/interrupt.h"
#include "terminal/terminal_ui.h"
#include "usb_serial.h"

namespace CLI {
class App;
}

namespace dl {
class FrameTrace;
}

namespace cli {
struct RunSetup;

// The options of every command that talks to a device.
struct RunOptions {
  std::optional<double> waitSeconds;  // --wait: how long to wait for the device; none: until Ctrl-C
  bool trace = false;                 // --trace
  bool json = false;                  // --json
  bool quiet = false;                 // --quiet
  // --trace-dir: the folder for the trace file of a failed run; empty: the backups' folder.
  std::string traceDir;
  // --record: the service record file; empty: service-record.jsonl in the per-user data folder.
  std::string recordFile;
};

// What a command runs with.
struct CommandContext {
  TerminalUi& ui;
  const InterruptHandler& interrupt;
  ProgramPlace place;
  // The --port argument, already checked; set when the command needs a port.
  std::optional<PortArgument> port;
  // --port auto: the device's port as found at the start, followed during the wait for the device.
  std::optional<platform::UsbSerialPort> followed;
  const platform::UsbSerialLookup& usb;
  RunOptions options;
  // The frames on the wire of this run.
  dl::FrameTrace& trace;
  // Results a script reads (standard output), for a person; with --json they go into `result`.
  std::FILE* results = stdout;
  // Fields the command adds to its result line (--json): file names, what it read or found.
  QJsonObject result;
  // One line for the summary of a gang run: the file written, the error.
  std::string summary;
  // The run's line of the service record: the port, the device and the files, filled as they
  // become known; the rest is filled when the run ends.
  platform::ServiceRecordEntry record;
  // Called on each pass of a wait for the device, counted from 1 in each step, after the run's own
  // checks (--wait, --port auto): true ends the wait as Ctrl-C would, with what the caller has
  // said. The station runs its power cycle here. Empty: nothing.
  std::function<bool(CommandContext& context, int pass)> waitPass;
  // What a run that did not end well left in the device, when the command can tell: its result
  // line's "deviceState". None: the run did not say, rather than a guess.
  std::optional<boot::DeviceState> deviceState;
};

class Command {
 public:
  virtual ~Command() = default;
  // Adds the subcommand to `parent` and returns it.
  virtual CLI::App* Define(CLI::App& parent) = 0;
  // Whether the command talks to the device and so needs --port.
  virtual bool NeedsPort() const { return true; }
  // Whether the command asks the user for a confirmation, and whether every confirmation is to
  // be answered Yes without asking (--yes).
  virtual bool Confirms() const { return false; }
  virtual bool AssumeYes() const { return false; }
  // Checks what the parser cannot (throws UsageError), before anything is opened or read.
  virtual void CheckUsage() const {}
  // Runs the command; returns the exit status.
  virtual int Run(CommandContext& context) const = 0;
  // Whether the command serves the ports given itself, device after device (the station), in
  // place of one run per port: --port auto is then not resolved to a port first, and Serve is
  // called instead of Run. `labels` are the --port arguments as written.
  virtual bool ServesPorts() const { return false; }
  virtual int Serve(const RunSetup& setup, const std::vector<PortArgument>& ports,
                    const std::vector<std::string>& labels) const;
};

}  // namespace cli

#pragma once
// One run of a command: on one port, or on none for the commands that touch no device. It makes
// the run's user interface and frame trace, writes the "start" and "result" lines of --json, and
// when the command fails with frames on record, writes them to a trace file that the error
// message names. Gang mode makes one run per port, each on a thread of its own.

#include <QJsonArray>
#include <cstdio>
#include <optional>
#include <string>

#include "command.h"

namespace cli {

struct RunSetup {
  const Command* command = nullptr;
  std::string commandName;
  const InterruptHandler* interrupt = nullptr;
  ProgramPlace place;
  std::optional<PortArgument> port;
  std::optional<platform::UsbSerialPort> followed;
  const platform::UsbSerialLookup* usb = nullptr;
  RunOptions options;
  TerminalUiSetup ui;
  std::FILE* results = stdout;
  // Where --trace writes the frames at once, and what goes before each line there.
  std::FILE* traceStream = stderr;
  std::string tracePrefix;
  // The command line, for the "start" line.
  QJsonArray arguments;
  // See CommandContext::waitPass.
  std::function<bool(CommandContext& context, int pass)> waitPass;
};

struct RunResult {
  int status = 0;
  double seconds = 0;
  // The file written, or the error that ended the run.
  std::string summary;
  // The fields of the run's result line (--json), whether or not it was written.
  QJsonObject fields;
};

RunResult RunOnce(const RunSetup& setup);

// "done", "failed", "usage", "file refused", "interrupted" for the exit statuses.
const char* OutcomeName(int status);

}  // namespace cli

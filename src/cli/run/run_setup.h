#pragma once
// What one run of a command is given (RunSetup) and what it hands back (RunResult).

#include <QJsonArray>
#include <QJsonObject>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>

#include "run/command.h"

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
  // The device's state as the command left it (CommandContext::deviceState).
  std::optional<boot::DeviceState> deviceState;
};

}  // namespace cli

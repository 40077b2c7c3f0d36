#pragma once
// pic32boot-cli's command line: `pic32boot-cli [options] COMMAND [args]`, with options before or
// after the command and --help on the program and on every command.

#include <cstdio>

#include "usb_serial.h"

namespace cli {

// What the program runs with; tests give their own streams and USB lookup.
struct CliEnvironment {
  std::FILE* out = stdout;  // results, help, --json
  std::FILE* err = stderr;  // messages, progress, --trace
  // The USB serial ports of the system (--port auto, ports); null: the real ones.
  const platform::UsbSerialLookup* usb = nullptr;
};

// Reads the command line, runs the command chosen and returns the exit status. Needs a
// QCoreApplication.
int RunCommandLine(int argc, const char* const* argv, const CliEnvironment& environment = {});

}  // namespace cli

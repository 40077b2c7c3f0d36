#pragma once
// pic32boot-cli's command line: `pic32boot-cli [options] COMMAND [args]`, with options before or
// after the command and --help on the program and on every command.

namespace cli {

// Reads the command line, runs the command chosen and returns the exit status. Needs a
// QCoreApplication.
int RunCommandLine(int argc, const char* const* argv);

}  // namespace cli

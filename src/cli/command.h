#pragma once
// One command of pic32boot-cli: it adds its subcommand (with its own options and arguments) to the
// parser, and runs once the command line has been read. New commands are added to MakeCommands.

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "interrupt.h"
#include "port_argument.h"
#include "program_place.h"
#include "terminal_ui.h"

namespace CLI {
class App;
}

namespace cli {

// What a command runs with.
struct CommandContext {
  TerminalUi& ui;
  const InterruptHandler& interrupt;
  ProgramPlace place;
  // The --port argument, already checked; set when the command needs a port.
  std::optional<PortArgument> port;
  // Results a script reads (standard output); messages go through `ui`.
  std::FILE* results = stdout;
};

class Command {
 public:
  virtual ~Command() = default;
  // Adds the subcommand to `parent` and returns it.
  virtual CLI::App* Define(CLI::App& parent) = 0;
  // Whether the command talks to the device and so needs --port.
  virtual bool NeedsPort() const { return true; }
  // Whether every confirmation is to be answered Yes without asking (--yes).
  virtual bool AssumeYes() const { return false; }
  // Checks what the parser cannot (throws UsageError), before anything is opened or read.
  virtual void CheckUsage() const {}
  // Runs the command; returns the exit status.
  virtual int Run(CommandContext& context) = 0;
};

// Every command, in the order of the help text.
std::vector<std::unique_ptr<Command>> MakeCommands();

std::unique_ptr<Command> MakeUploadCommand();
std::unique_ptr<Command> MakeBackupCommand();
std::unique_ptr<Command> MakeRestoreCommand();

}  // namespace cli

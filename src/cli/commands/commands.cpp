/*
 * Gathers every subcommand of the command-line tool into one vector, each built by its own factory
 * and handed to the caller as an owned pointer, in the order they are pushed below.
 */
#include "commands/command_set.h"

namespace cli {

std::vector<std::unique_ptr<Command>> MakeCommands() {
  std::vector<std::unique_ptr<Command>> commands;
  commands.push_back(MakeBackupCommand());
  commands.push_back(MakeUploadCommand());
  commands.push_back(MakeRestoreCommand());
  commands.push_back(MakeServiceCommand());
  commands.push_back(MakeStationCommand());
  commands.push_back(MakeInfoCommand());
  commands.push_back(MakePortsCommand());
  commands.push_back(MakeInspectCommand());
  commands.push_back(MakeDiffCommand());
  commands.push_back(MakeHistoryCommand());
  commands.push_back(MakeLoad240Command());
  commands.push_back(MakeLoad241Command());
  return commands;
}

}  // namespace cli

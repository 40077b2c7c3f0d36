/*
 * Builds the command list in help-text order, backup, upload, then restore, each as a new object.
 */
#include "command.h"

namespace cli {

std::vector<std::unique_ptr<Command>> MakeCommands() {
  std::vector<std::unique_ptr<Command>> commands;
  commands.push_back(MakeBackupCommand());
  commands.push_back(MakeUploadCommand());
  commands.push_back(MakeRestoreCommand());
  return commands;
}

}  // namespace cli

#pragma once
// The subcommands of pic32boot-cli: one file each in this folder, put together by MakeCommands.

#include <memory>
#include <vector>

#include "run/command.h"

namespace cli {

// Every command, in the order of the help text.
std::vector<std::unique_ptr<Command>> MakeCommands();

std::unique_ptr<Command> MakePortsCommand();
std::unique_ptr<Command> MakeInfoCommand();
std::unique_ptr<Command> MakeBackupCommand();
std::unique_ptr<Command> MakeUploadCommand();
std::unique_ptr<Command> MakeRestoreCommand();
std::unique_ptr<Command> MakeServiceCommand();
std::unique_ptr<Command> MakeHistoryCommand();
std::unique_ptr<Command> MakeInspectCommand();
std::unique_ptr<Command> MakeDiffCommand();
std::unique_ptr<Command> MakeLoad240Command();
std::unique_ptr<Command> MakeLoad241Command();
std::unique_ptr<Command> MakeStationCommand();

}  // namespace cli

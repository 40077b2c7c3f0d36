#pragma once
// Step 1, the settings backup: waits for the bootloader, reads settings pages 1 to 127 and saves
// them with the device's version in a new ".brev" file in env.backupDir (the current directory
// when empty). An existing backup is never replaced: a name already taken gets "_2", "_3", ...
// A link failure ends it Failed, a file that cannot be written Refused, with no file left behind.

#include <optional>
#include <string>

#include "commands.h"
#include "step_env.h"

namespace boot {

// On Done the report's backupWritten is the path of the file written.
StepReport Backup(StepEnv& env);

// The message that refuses `folder` (the current directory when empty) for backups: every user
// may write in it and no sticky bit keeps them from replacing a backup, or it belongs to another
// user than the one running the program and root. Nothing for another folder.
std::optional<std::string> BackupFolderRefusal(const std::string& folder);

}  // namespace boot

#pragma once
// Step 1, the settings backup: waits for the bootloader, reads settings pages 1 to 127 and saves
// them with the device's version in a new ".brev" file in env.backupDir (the current directory
// when empty). An existing backup is never replaced: a name already taken gets "_2", "_3", ...
// A link failure or a file that cannot be written leaves as an exception (dl::LinkError,
// FileError), with no file left behind.

#include <optional>
#include <string>

#include "step_env.h"

namespace boot {

// On Done, `writtenPath` (when given) receives the path of the file written. A folder that
// BackupFolderRefusal refuses ends the step as Refused before the device is looked for.
Outcome Backup(StepEnv& env, std::string* writtenPath = nullptr);

// The message that refuses `folder` (the current directory when empty) for backups: every user
// may write in it and no sticky bit keeps them from replacing a backup. Nothing for another folder.
std::optional<std::string> BackupFolderRefusal(const std::string& folder);

}  // namespace boot

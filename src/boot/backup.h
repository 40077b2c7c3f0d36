#pragma once
// Step 1, the settings backup: waits for the bootloader, reads settings pages 1 to 127 and saves
// them with the device's version in a new ".brev" file in env.backupDir (the current directory
// when empty). An existing backup is never replaced: a name already taken gets "_2", "_3", ...
// A link failure or a file that cannot be written leaves as an exception (dl::LinkError,
// FileError), with no file left behind.

#include <functional>
#include <optional>
#include <string>

#include "commands.h"
#include "step_env.h"

namespace boot {

// On Done, `writtenPath` (when given) receives the path of the file written. `accept`, when given,
// sees the device's identification as soon as the device has answered and may refuse the device
// (having said why): the backup then ends Refused before any page is read.
Outcome Backup(StepEnv& env, std::string* writtenPath = nullptr,
               const std::function<bool(const Identification&)>& accept = {});

// The message that refuses `folder` (the current directory when empty) for backups: every user
// may write in it and no sticky bit keeps them from replacing a backup, or it belongs to another
// user than the one running the program and root. Nothing for another folder.
std::optional<std::string> BackupFolderRefusal(const std::string& folder);

}  // namespace boot

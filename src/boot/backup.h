#pragma once
// Step 1, the settings backup: waits for the bootloader, reads settings pages 1 to 127 and saves
// them with the device's version in a new ".brev" file in env.backupDir (the current directory
// when empty). An existing backup is never replaced: a name already taken gets "_2", "_3", ...
// A link failure or a file that cannot be written leaves as an exception (dl::LinkError,
// FileError), with no file left behind.

#include <string>

#include "step_env.h"

namespace boot {

// On Done, `writtenPath` (when given) receives the path of the file written.
Outcome Backup(StepEnv& env, std::string* writtenPath = nullptr);

}  // namespace boot

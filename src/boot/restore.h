#pragma once
// Step 3, the settings restore: asks the user to reconnect the device, waits for the bootloader,
// takes the ".brev" file from env.files, checks it against the device's version and its table of
// settings entries, and writes the file's entries into the device one by one. Version mismatches
// and malformed or unreadable files are shown and end the step before anything is written
// (Refused), as does a file that env.acceptFile refuses; a link failure ends it Failed. A file that
// lists entries while the device's table lists none writes nothing and ends as Failed, with the
// reason shown. The progress window's Cancelled() is tested before each entry: once set, the step
// ends after the entry being written (Cancelled). The report lists every entry written, in order.

#include "step_env.h"

namespace boot {

StepReport Restore(StepEnv& env);

}  // namespace boot

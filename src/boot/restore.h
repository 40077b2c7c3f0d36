#pragma once
// Step 3, the settings restore: asks the user to reconnect the device, waits for the bootloader,
// lets the user choose a ".brev" file, checks it against the device's version and its table of
// settings entries, and writes the file's entries into the device one by one. Version mismatches
// and malformed files are shown and end the step before anything is written (Outcome::Refused);
// a link failure or an unreadable file leaves as an exception (dl::LinkError, FileError). A file
// that lists entries while the device's table lists none writes nothing and ends as Failed, with
// the reason shown. The progress window's Cancelled() is tested before each entry: once set, the
// step ends after the entry being written (Outcome::Cancelled), and `onEntry` has reported every
// entry written.

#include <cstdint>
#include <functional>
#include <vector>

#include "step_env.h"

namespace boot {

// One entry written: its number (from 1), the device's address and region length, and the bytes
// sent from that address on (the file's copy of the entry, cut to the shorter of the two lengths).
// For callers that report or verify what was written.
struct WrittenEntry {
  int number = 0;
  uint16_t deviceAddress = 0;
  uint16_t regionLength = 0;
  std::vector<uint8_t> sent;
};

Outcome Restore(StepEnv& env, const std::function<void(const WrittenEntry&)>& onEntry = {});

}  // namespace boot

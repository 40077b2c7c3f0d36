#pragma once
// Step 2, the firmware upload: waits for the bootloader, takes the ".rom" file from env.files,
// checks it against the device, writes its blocks, marks the device's settings for a reset and
// ends the loading. Link failures are shown and end the step Failed; a file that cannot be read
// or does not fit the device ends it Refused.

#include "step_env.h"

namespace boot {

inline constexpr int kProgramBlockAttempts = 3;
inline constexpr uint32_t kBetweenProgramAttemptsMs = 50;
// Written into bytes 16 to 19 of settings page 0: the device resets its settings at its next
// power-up.
inline constexpr uint8_t kSettingsResetMarker[4] = {0x00, 0x55, 0xFF, 0xAA};
inline constexpr int kSettingsHeaderBytes = 20;  // the part of page 0 the upload rewrites

StepReport Upload(StepEnv& env);

}  // namespace boot

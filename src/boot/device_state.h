#pragma once
// What the device holds after a step, as the steps learn it from the device's own answers: the
// first firmware block sent, the last one programmed, the reset marker stored, the settings
// entries written, the settings read back. The window, the command line, the station and --json
// only render it, each in its own words.

namespace boot {

enum class DeviceState {
  Untouched,             // nothing was written to the device
  FirmwareIncomplete,    // the upload began to write the firmware and did not write it all
  FirmwareUnfinished,    // every firmware block is programmed, but the reset marker is not stored
  FirmwareResetPending,  // new firmware; its settings go back to the factory's at the next power-up
  FactorySettings,       // new firmware, running on the factory's settings
  SettingsIncomplete,    // a restore began to write the settings entries and did not write them all
  SettingsUnverified,    // every entry written, not (or not completely) read back
  SettingsDiffer,        // the read-back found a byte other than the one written
  LayoutChanged,         // new firmware whose settings table has another layout than the backup's
  Serviced,              // everything written and read back as written: nothing left to finish
};

// The state as one word of a result line: "untouched", "firmwareIncomplete", "factorySettings",
// "settingsIncomplete", "layoutChanged", ... States a user is told alike share their word.
const char* DeviceStateWord(DeviceState state);

}  // namespace boot

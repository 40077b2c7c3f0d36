#pragma once
// The device's identity and its table of settings entries, for a report: waits for the bootloader
// as every step does (the user reconnects the device's power), then takes DeviceType and
// DeviceVersion from the Identify reply and reads the table (settings pages 1 to 3). Nothing is
// written; the device stays in its bootloader. A link failure ends it Failed, shown.

#include <array>
#include <cstdint>
#include <vector>

#include "settings_file.h"
#include "step_env.h"

namespace boot {

struct DeviceInfo {
  uint8_t DeviceType = 0;
  uint16_t DeviceVersion = 0;
  uint32_t ChunkSize = 0;  // bytes per LoadBlockChunk for this DeviceVersion
  std::array<uint8_t, kFatBytes> Fat{};
  int32_t EntryCount = 0;
  uint16_t FatVersion = 0;
  // The entries the table lists: the first EntryCount of them, at most kMaxFatEntries.
  std::vector<FatEntry> Entries;
};

// The fields of a table of entries (kFatBytes long) into `info`.
void ReadFatFields(const uint8_t* fat, DeviceInfo& info);

// Done with `info` filled; Cancelled when the wait for the bootloader was cancelled.
StepReport ReadDeviceInfo(StepEnv& env, DeviceInfo& info);

}  // namespace boot

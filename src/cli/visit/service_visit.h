#pragma once
// A whole service visit on one port (pic32boot-cli service): back up the settings, upload the
// firmware, write the backup back and verify it. The service command runs one visit per port; the
// station runs one per device.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "run/command.h"

namespace cli {

struct VisitOptions {
  std::string firmware;
  std::string dir;
  std::string backup;  // --backup: resume at step 2 with this backup
  // --other-device: write that backup even when the service record says it was read from another
  // device.
  bool otherDevice = false;
  bool yes = false;
  // The firmware's bytes when the caller has read (and checked) them; none: the visit reads the
  // file itself.
  std::optional<std::vector<uint8_t>> firmwareBytes;
};

// Runs the visit on the context's port and returns its exit status. A visit that stops says what
// it left in the device and sets the context's deviceState.
int RunServiceVisit(CommandContext& context, const VisitOptions& options);

// The command line's sentence for what a stopped visit or station job left in the device
// («Состояние МК: ...»); empty for a state no run stops in.
const char* VisitStateText(boot::DeviceState state);

}  // namespace cli

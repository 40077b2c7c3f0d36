#pragma once
// pic32boot-cli station FIRMWARE.rom: a production station. It waits for a device on each port
// given (one loop per port, as gang mode runs them) or, with --port auto, on any USB port with the
// device's id as it appears; runs the job on it (an upload, or a whole service visit); shows one
// line per device, ГОДЕН or БРАК with the port, the USB serial number, the time and, for a device
// that failed, why and the state it was left in; writes one service-record line per device; then
// waits for that device to go before it takes the next one on that port. Running totals follow
// every device, and the totals end the run, which Ctrl-C or SIGTERM ends after the devices in
// progress (an upload stops after the block being written, as the upload command does).

#include <string>
#include <vector>

#include "run/port_run.h"

namespace cli {

enum class StationJobKind { kUpload, kService };

struct StationOptions {
  std::string firmware;
  StationJobKind job = StationJobKind::kService;
  // --power-cycle: run in place of asking a person to reconnect the device's power.
  std::string powerCycle;
  // --expect-sha256: the firmware's SHA-256 in hexadecimal; empty: none given.
  std::string expectSha256;
  // --dir: the folder of the service visits' backups; empty: the usual one.
  std::string dir;
};

// Runs the station on `ports` (one of them automatic, or each a port of its own; `labels` as the
// user wrote them) until Ctrl-C or SIGTERM. Returns the exit status: 3 when the firmware was
// refused (at the start, or when it changed during the run), else 130 when a device was
// interrupted in progress, else 1 when a device failed, else 0.
int RunStation(const RunSetup& setup, const std::vector<PortArgument>& ports,
               const std::vector<std::string>& labels, const StationOptions& options);

}  // namespace cli

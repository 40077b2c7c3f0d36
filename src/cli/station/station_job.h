#pragma once
// The job the station runs on one device, as a command that RunOnce runs: its texts, --json lines,
// trace file and service-record line are those of any other command.

#include <cstdint>
#include <string>
#include <vector>

#include "run/command.h"
#include "station/station.h"

namespace cli {

// What one device's run tells the station besides its result.
struct DeviceFlags {
  // The station was stopped while the device's step waited for it: nothing was written.
  bool stoppedInWait = false;
  // The device's USB serial number as its port gave it, escaped only where it is shown.
  std::string usbSerial;
};

class StationJob : public Command {
 public:
  StationJob(const StationOptions& options, std::string firmware, std::vector<uint8_t> bytes,
             DeviceFlags& flags);

  // Never a subcommand of its own.
  CLI::App* Define(CLI::App&) override { return nullptr; }
  int Run(CommandContext& context) const override;

 private:
  const StationOptions& options_;
  std::string firmware_;
  std::vector<uint8_t> bytes_;
  DeviceFlags& flags_;
};

}  // namespace cli

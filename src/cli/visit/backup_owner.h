#pragma once
// Whether a backup named on the command line (restore FILE, service --backup FILE) may be written
// into the device that answered: the service record tells which device each backup was read from.
// Another device's backup is refused before anything is written, unless --other-device is given;
// a backup the record cannot place is written with a note that nobody checked whose it is.

#include <cstdint>
#include <string>
#include <vector>

#include "backup_origin.h"
#include "run/command.h"
#include "step_report.h"

namespace cli {

class BackupOwnerCheck {
 public:
  // Looks the backup's bytes up in the run's own record (--record, else the per-user one), once,
  // before any port is touched. `path` names the file in what is said; `otherDevice`:
  // --other-device.
  BackupOwnerCheck(CommandContext& context, std::string path, const std::vector<uint8_t>& bytes,
                   bool otherDevice);

  // For DeviceStep::acceptDevice, as soon as the device has answered: false, with the reason shown
  // naming both serial numbers, for another device's backup without --other-device. Any other
  // case goes on; one that could not be checked says so in a line.
  bool Accept(const boot::StepReport& report) const;

 private:
  CommandContext& context_;
  std::string path_;
  platform::BackupOrigin origin_;
  bool otherDevice_;
};

}  // namespace cli

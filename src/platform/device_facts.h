#pragma once
// The facts of a service-record line that a step learns from the port and the device: the port's
// path, its USB serial number, the device as it answered, and what a read-back of the settings
// written proved. Kept apart from the line's other fields so that the steps' layer can fill them
// without the record's own (Qt) types.

#include <optional>
#include <string>

namespace platform {

struct DeviceFacts {
  std::string portPath;
  std::string usbSerial;  // the port's USB serial number, when known
  // The device's identification as read from it.
  std::optional<int> deviceType;
  std::optional<int> deviceVersion;
  // Whether the settings a restore wrote were read back and found equal to the file; none when
  // they were not read back.
  std::optional<bool> verified;
  // The kind of link failure that ended the step, by its stable name ("noReply", ...;
  // dl::LinkErrorName); empty when it did not end on one.
  std::string linkError;
};

}  // namespace platform

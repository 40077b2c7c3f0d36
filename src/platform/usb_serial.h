#pragma once
// The serial ports that USB devices provide, with their USB identities: how the device's own port
// is found without a registry.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

struct UsbSerialPort {
  std::string path;  // device path, e.g. /dev/ttyACM0
  bool hasUsbIds = false;
  uint16_t vendorId = 0;
  uint16_t productId = 0;
  std::string serialNumber;
  std::string manufacturer;
  std::string description;
};

class UsbSerialLookup {
 public:
  virtual ~UsbSerialLookup() = default;
  // The serial ports present now, in the system's order.
  virtual std::vector<UsbSerialPort> List() const = 0;
  // The listed port that is the file `path` names (a /dev/serial/by-id link, /dev/ttyACM0), or
  // nothing. A lookup that can read one port's identity without listing them all does so.
  virtual std::optional<UsbSerialPort> PortAt(const std::string& path) const;
};

// For programs and tests that have no USB lookup: no port at all.
class NoUsbSerialLookup : public UsbSerialLookup {
 public:
  std::vector<UsbSerialPort> List() const override { return {}; }
};

}  // namespace platform

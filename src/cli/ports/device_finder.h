#pragma once
// --port auto: the device's port found by its USB id, 04D8:000A, among the serial ports the system
// lists. At the start exactly one such port must be there; during the wait for the bootloader the
// port is looked up again on every pass, since a USB device that is power-cycled may come back
// under another /dev/ttyACM number. Once the device has shown a serial number, only a port with
// that serial number is taken for it.

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "usb_serial.h"

namespace cli {

// No port with the device's id is there: the device is not plugged in (or not switched on). Not
// wrong usage, and said in the program's words: what was found, and what to do.
class DeviceNotFound : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class DeviceFinder {
 public:
  explicit DeviceFinder(const platform::UsbSerialLookup& usb) : usb_(usb) {}

  // The single port with the device's id; throws DeviceNotFound naming what was found when there
  // is none, UsageError naming them when there are several. Remembers its path and serial number.
  platform::UsbSerialPort FindSingle();
  // As FindSingle, but with `waitForOne` no port with the device's id is no error: the device is
  // plugged in after the command started (--wait), and a port with an empty path stands for it
  // until the wait finds it (Moved). Several such ports are still an error.
  platform::UsbSerialPort FindAtStart(bool waitForOne);

  // Follows the device found at the start (by FindSingle, perhaps in another finder).
  void Follow(const platform::UsbSerialPort& port) {
    path_ = port.path;
    serialNumber_ = port.serialNumber;
  }

  // The device's path now, when it differs from the last one: exactly one port with its id (and
  // its serial number, once known). Nothing when it is where it was, absent or ambiguous.
  std::optional<std::string> Moved();

  const std::string& Path() const { return path_; }
  const std::string& SerialNumber() const { return serialNumber_; }

 private:
  const platform::UsbSerialLookup& usb_;
  std::string path_;
  std::string serialNumber_;
};

// "/dev/ttyACM0 (04D8:000A, serial 123, Brevoskalder PIC32)": a port as a list shows it.
std::string DescribeUsbPort(const platform::UsbSerialPort& port);

}  // namespace cli

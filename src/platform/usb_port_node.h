#pragma once
// The USB identity of one serial port, read from that port's own device node: its device number
// leads to /sys/dev/char/MAJOR:MINOR, and from there up to the USB device it belongs to. This is
// what a step needs to learn its device's serial number; listing every serial port of the machine
// (udev walks all of /sys/class/tty, thousands of files) is kept for the searches that need a list.

#include <optional>
#include <string>

#include "usb_serial.h"

namespace platform {

// Where the kernel's and udev's views of the devices are; tests give folders of their own.
struct DeviceTreeRoots {
  std::string sys = "/sys";
  // udev's database: one file per device, "c" MAJOR ":" MINOR, with "E:KEY=VALUE" lines.
  std::string udevData = "/run/udev/data";
};

// The port at `path` (a device path or a link to one) as a USB serial port: `path` as given, its
// USB vendor and product ids and its serial number, manufacturer and product as udev names them
// (the names a port list shows), else as the USB device gives them in sysfs. Nothing for a path
// that is no character device, or whose device is not on USB (a pseudo-terminal, a built-in UART).
std::optional<UsbSerialPort> UsbPortOfNode(const std::string& path,
                                           const DeviceTreeRoots& roots = {});

}  // namespace platform

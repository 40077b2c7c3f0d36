#pragma once
// The serial ports there are, for `ports`: the numbered ports 1 to 32 of the port map (with the
// window's bindings) whose device exists, each with what the USB lookup knows of it, then the USB
// serial ports that no number stands for. The device (USB id 04D8:000A) is marked.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "port_table.h"
#include "usb_serial.h"

namespace cli {

struct PortRow {
  int number = 0;  // 1 to 32; 0 for a USB serial port outside the map
  std::string path;
  std::optional<platform::UsbSerialPort> usb;
  bool device = false;  // USB id 04D8:000A
};

// `exists` tells whether a device path is there (the file system by default).
std::vector<PortRow> ListPorts(const platform::PortTable& table,
                               const platform::UsbSerialLookup& usb,
                               const std::function<bool(const std::string&)>& exists = {});

}  // namespace cli

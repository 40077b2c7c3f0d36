#pragma once
// The USB serial lookup of the real system: the list through QSerialPortInfo, one port from its
// own node in sysfs.

#include "usb_serial.h"

namespace platform {

class QtUsbSerialLookup : public UsbSerialLookup {
 public:
  std::vector<UsbSerialPort> List() const override;
  // From the port's own node (usb_port_node.h), without listing the others.
  std::optional<UsbSerialPort> PortAt(const std::string& path) const override;
};

}  // namespace platform

#pragma once
// The USB serial lookup of the real system, through QSerialPortInfo.

#include "usb_serial.h"

namespace platform {

class QtUsbSerialLookup : public UsbSerialLookup {
 public:
  std::vector<UsbSerialPort> List() const override;
};

}  // namespace platform

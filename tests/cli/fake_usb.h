#pragma once
// A USB serial lookup for tests: the ports it lists can be changed between calls, or follow a
// script of lists, one per call (the last one repeated).

#include <mutex>
#include <vector>

#include "usb_serial.h"

class FakeUsbLookup : public platform::UsbSerialLookup {
 public:
  FakeUsbLookup() = default;
  explicit FakeUsbLookup(std::vector<std::vector<platform::UsbSerialPort>> script)
      : script_(std::move(script)) {}

  std::vector<platform::UsbSerialPort> List() const override {
    const std::lock_guard<std::mutex> hold(lock_);
    ++calls_;
    if (script_.empty()) return {};
    const size_t at = std::min(calls_ - 1, script_.size() - 1);
    return script_[at];
  }
  size_t Calls() const {
    const std::lock_guard<std::mutex> hold(lock_);
    return calls_;
  }

 private:
  std::vector<std::vector<platform::UsbSerialPort>> script_;
  mutable std::mutex lock_;
  mutable size_t calls_ = 0;
};

// A USB serial port with its ids.
inline platform::UsbSerialPort UsbPort(const std::string& path, uint16_t vendor, uint16_t product,
                                       const std::string& serial = "",
                                       const std::string& description = "") {
  platform::UsbSerialPort port;
  port.path = path;
  port.hasUsbIds = true;
  port.vendorId = vendor;
  port.productId = product;
  port.serialNumber = serial;
  port.description = description;
  return port;
}

// The device's own port: USB id 04D8:000A.
inline platform::UsbSerialPort DevicePort(const std::string& path, const std::string& serial = "") {
  return UsbPort(path, 0x04D8, 0x000A, serial, "PIC32");
}

#pragma once
// The USB serial lookup of the tests: the ports it lists can be set between calls, follow a
// script of lists (one per call, the last one repeated) or come from a function of the test; a
// filter can hide the ports that are not there now. It counts its calls and may be used from
// several threads.

#include <algorithm>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "usb_serial.h"

class FakeUsb : public platform::UsbSerialLookup {
 public:
  using Ports = std::vector<platform::UsbSerialPort>;

  FakeUsb() = default;
  explicit FakeUsb(std::vector<Ports> script) : script_(std::move(script)) {}

  // From now on every call lists `ports`.
  void Set(Ports ports) {
    const std::lock_guard<std::mutex> hold(lock_);
    script_ = {std::move(ports)};
    source_ = nullptr;
  }
  // Adds a port to the list of every call from now on.
  void Add(const platform::UsbSerialPort& port) {
    const std::lock_guard<std::mutex> hold(lock_);
    if (script_.empty()) script_.emplace_back();
    script_.back().push_back(port);
  }
  // From now on every call lists what `source` gives at that moment.
  void Follow(std::function<Ports()> source) {
    const std::lock_guard<std::mutex> hold(lock_);
    source_ = std::move(source);
  }
  // Only the ports for which `present` holds at the call are listed.
  void ListOnly(std::function<bool(const platform::UsbSerialPort&)> present) {
    const std::lock_guard<std::mutex> hold(lock_);
    present_ = std::move(present);
  }

  Ports List() const override { return Current(calls_); }
  // One port's identity, as a lookup that reads that port's own node gives it: the listed port
  // with that path. Counted apart from the lists.
  std::optional<platform::UsbSerialPort> PortAt(const std::string& path) const override {
    for (platform::UsbSerialPort& port : Current(portAtCalls_)) {
      if (port.path == path) return std::move(port);
    }
    return std::nullopt;
  }
  // The calls of List, and of PortAt.
  size_t Calls() const {
    const std::lock_guard<std::mutex> hold(lock_);
    return calls_;
  }
  size_t PortAtCalls() const {
    const std::lock_guard<std::mutex> hold(lock_);
    return portAtCalls_;
  }

 private:
  // The ports listed now; counts the call in `counter`.
  Ports Current(size_t& counter) const {
    std::function<Ports()> source;
    std::function<bool(const platform::UsbSerialPort&)> present;
    Ports ports;
    {
      const std::lock_guard<std::mutex> hold(lock_);
      ++counter;
      source = source_;
      present = present_;
      // The script's list of the latest call to List (this one's, when it is one).
      const size_t listed = calls_ == 0 ? 0 : calls_ - 1;
      if (!source && !script_.empty()) ports = script_[std::min(listed, script_.size() - 1)];
    }
    if (source) ports = source();
    if (present) {
      ports.erase(
          std::remove_if(ports.begin(), ports.end(),
                         [&present](const platform::UsbSerialPort& p) { return !present(p); }),
          ports.end());
    }
    return ports;
  }

  mutable std::mutex lock_;
  std::vector<Ports> script_;
  std::function<Ports()> source_;
  std::function<bool(const platform::UsbSerialPort&)> present_;
  mutable size_t calls_ = 0;
  mutable size_t portAtCalls_ = 0;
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

#include "usb_serial_at.h"

#include <climits>
#include <cstdlib>

namespace platform {
namespace {

// The file a path names, with its links followed; the path itself when it names none now.
std::string SameFile(const std::string& path) {
  char resolved[PATH_MAX];
  if (::realpath(path.c_str(), resolved) == nullptr) return path;
  return resolved;
}

}  // namespace

std::optional<UsbSerialPort> UsbSerialLookup::PortAt(const std::string& path) const {
  if (path.empty()) return std::nullopt;
  const std::string file = SameFile(path);
  for (UsbSerialPort& port : List()) {
    if (SameFile(port.path) == file) return std::move(port);
  }
  return std::nullopt;
}

std::string UsbSerialAt(const UsbSerialLookup& usb, const std::string& path) {
  if (path.empty()) return {};
  const std::optional<UsbSerialPort> port = usb.PortAt(path);
  if (!port || !port->hasUsbIds) return {};
  return port->serialNumber;
}

}  // namespace platform

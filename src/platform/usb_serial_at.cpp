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

std::string UsbSerialAt(const UsbSerialLookup& usb, const std::string& path) {
  if (path.empty()) return {};
  const std::string file = SameFile(path);
  for (const UsbSerialPort& port : usb.List()) {
    if (port.hasUsbIds && !port.serialNumber.empty() && SameFile(port.path) == file) {
      return port.serialNumber;
    }
  }
  return {};
}

}  // namespace platform

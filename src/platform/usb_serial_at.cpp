#include "usb_serial_at.h"

#include <QFileInfo>

namespace platform {
namespace {

// The file a path names, with its links followed; the path itself when it names none now.
QString SameFile(const std::string& path) {
  const QString given = QString::fromStdString(path);
  const QString canonical = QFileInfo(given).canonicalFilePath();
  return canonical.isEmpty() ? given : canonical;
}

}  // namespace

std::string UsbSerialAt(const UsbSerialLookup& usb, const std::string& path) {
  if (path.empty()) return {};
  const QString file = SameFile(path);
  for (const UsbSerialPort& port : usb.List()) {
    if (port.hasUsbIds && !port.serialNumber.empty() && SameFile(port.path) == file) {
      return port.serialNumber;
    }
  }
  return {};
}

}  // namespace platform

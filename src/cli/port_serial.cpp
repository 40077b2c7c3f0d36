#include "port_serial.h"

#include <QFileInfo>

namespace cli {
namespace {

// The file a path names, with its links followed; the path itself when it names none now.
QString SameFile(const std::string& path) {
  const QString given = QString::fromStdString(path);
  const QString canonical = QFileInfo(given).canonicalFilePath();
  return canonical.isEmpty() ? given : canonical;
}

}  // namespace

std::string UsbSerialAt(const platform::UsbSerialLookup& usb, const std::string& path) {
  if (path.empty()) return {};
  const QString file = SameFile(path);
  for (const platform::UsbSerialPort& port : usb.List()) {
    if (port.hasUsbIds && !port.serialNumber.empty() && SameFile(port.path) == file) {
      return port.serialNumber;
    }
  }
  return {};
}

}  // namespace cli

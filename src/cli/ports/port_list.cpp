/*
 * Builds the rows of the ports listing. The first pass takes each numbered port whose mapped path
 * exists and matches it to a USB serial port, either by path or by the file both names resolve to.
 * The second pass adds every USB port the first pass did not match, if it has USB ids. The `shown`
 * flags carry the first pass's matches into the second.
 */
#include "ports/port_list.h"

#include <QFileInfo>

#include "device_check.h"

namespace cli {
namespace {

// The file a path names, links followed; the path itself when it cannot be resolved.
std::string Canonical(const std::string& path) {
  const QString canonical = QFileInfo(QString::fromStdString(path)).canonicalFilePath();
  return canonical.isEmpty() ? path : canonical.toStdString();
}

}  // namespace

std::vector<PortRow> ListPorts(const platform::PortTable& table,
                               const platform::UsbSerialLookup& usb,
                               const std::function<bool(const std::string&)>& exists) {
  const auto there = [&exists](const std::string& path) {
    // An empty `exists` function means the file system itself is asked.
    return exists ? exists(path) : QFileInfo::exists(QString::fromStdString(path));
  };
  std::vector<platform::UsbSerialPort> usbPorts = usb.List();
  std::vector<bool> shown(usbPorts.size(), false);
  std::vector<PortRow> rows;
  const auto describe = [&](PortRow& row, size_t i) {
    row.usb = usbPorts[i];
    row.device = boot::IsDevicePort(usbPorts[i]);
    shown[i] = true;
  };
  for (int n = platform::kFirstPort; n <= platform::kLastPort; ++n) {
    const std::string path = table.PathOf(n);
    if (path.empty() || !there(path)) continue;
    PortRow row;
    row.number = n;
    row.path = path;
    const std::string file = Canonical(path);
    for (size_t i = 0; i < usbPorts.size(); ++i) {
      // Comparing canonical files lets a symbolic link in the map match a USB port listed under
      // the node it points to. The first match wins.
      if (usbPorts[i].path == path || Canonical(usbPorts[i].path) == file) {
        describe(row, i);
        break;
      }
    }
    rows.push_back(std::move(row));
  }
  for (size_t i = 0; i < usbPorts.size(); ++i) {
    // A USB port without USB ids appears only when a numbered port stands for it.
    if (shown[i] || !usbPorts[i].hasUsbIds) continue;
    PortRow row;
    row.path = usbPorts[i].path;
    describe(row, i);
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace cli

#include "device_check.h"

#include "boot_texts.h"
#include "port_table.h"
#include "serial_port_node.h"
#include "user_interface.h"

namespace boot {

namespace {

// A port number that stands for no path (its ini binding was not taken) or for something that is
// no serial line is never opened: said at once, instead of a wait for a device that cannot answer
// there. A number with no path yet because a search for the device's own port has not found it
// is usable: the wait goes on until the search binds it.
bool PortUsable(const dl::TDL_RS& link) {
  const std::string path = link.PortPath(link.PortNumber);
  if (path.empty() && !link.PortBindingRefused(link.PortNumber)) return true;
  if (path.empty()) {
    platform::ErrorBox(
        link.Ui(), texts::kPortPrefix + platform::PortName(link.PortNumber) + texts::kPortNotBound);
    return false;
  }
  const platform::PortNodeCheck node = platform::CheckPortPath(path);
  if (node.kind == platform::PortNode::kNotSerial) {
    platform::ErrorBox(link.Ui(), platform::NotSerialPortText(path, node.reason));
    return false;
  }
  return true;
}

}  // namespace

std::vector<platform::UsbSerialPort> DevicePorts(const platform::UsbSerialLookup& usb,
                                                 const std::string& serialNumber) {
  std::vector<platform::UsbSerialPort> found;
  for (const platform::UsbSerialPort& port : usb.List()) {
    if (!IsDevicePort(port)) continue;
    if (!serialNumber.empty() && port.serialNumber != serialNumber) continue;
    found.push_back(port);
  }
  return found;
}

bool CheckDevice(dl::TDL_RS& link) {
  // The step uses the port named before; with none named it takes the first free one, and with
  // none free it says so at once instead of waiting on no port.
  return link.EnsurePortNamed() && PortUsable(link);
}

}  // namespace boot

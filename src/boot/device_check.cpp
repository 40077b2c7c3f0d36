#include "device_check.h"

#include <cctype>
#include <stdexcept>

#include "IniFls.h"
#include "boot_texts.h"
#include "port_table.h"
#include "serial_port_node.h"
#include "step_parts.h"
#include "user_interface.h"

namespace boot {

namespace {

// The port number whose path is `path`, or 0.
int NumberOfPath(const std::string& path, const dl::TDL_RS_Base& link) {
  for (int n = platform::kFirstPort; n <= platform::kLastPort; ++n) {
    if (link.PortPath(n) == path) return n;
  }
  return 0;
}

// A port number that stands for no path (its ini binding was not taken) or for something that is
// no serial line is never opened: said at once, instead of a wait for a device that cannot answer
// there. A number with no path yet because a search for the device's own port has not found it
// is usable: the wait goes on until the search binds it.
bool PortUsable(const dl::TDL_RS& link) {
  const std::string path = link.PortPath(link.PortNumber);
  if (path.empty() && !link.PortBindingRefused(link.PortNumber)) return true;
  if (path.empty()) {
    platform::ErrorBox(link.Ui(), texts::kPortPrefix + ("COM" + std::to_string(link.PortNumber)) +
                                      texts::kPortNotBound);
    return false;
  }
  const platform::PortNodeCheck node = platform::CheckPortPath(path);
  if (node.kind == platform::PortNode::kNotSerial) {
    platform::ErrorBox(link.Ui(), platform::NotSerialPortText(path, node.reason));
    return false;
  }
  return true;
}

[[noreturn]] void NotAnInteger(const std::string& text) {
  throw std::runtime_error("'" + text + "' is not a valid integer value");
}

}  // namespace

std::string FriendlyName(const platform::UsbSerialPort& port, const dl::TDL_RS_Base& link) {
  std::string name = port.manufacturer;
  if (!port.description.empty()) name += (name.empty() ? "" : " ") + port.description;
  if (const int n = NumberOfPath(port.path, link)) {
    name += (name.empty() ? "(COM" : " (COM") + std::to_string(n) + ")";
  }
  return name;
}

int PortNumberText(const std::string& text) {
  // The ini store's integer syntax: a text of one or two characters holds none of its longer
  // forms ("0x..." or a number out of range).
  if (const std::optional<int32_t> value = platform::ParseIniInteger(text)) return *value;
  NotAnInteger(text);
}

bool CheckDevice(bool autoSearch, dl::TDL_RS& link, const platform::UsbSerialLookup& usb) {
  // The step uses the port named before; with none named it takes the first free one, and with
  // none free it says so at once instead of waiting on no port.
  if (!autoSearch) return link.EnsurePortNamed() && PortUsable(link);
  link.ProbePorts();
  bool found = false;
  for (const platform::UsbSerialPort& port : usb.List()) {
    if (!IsDevicePort(port)) continue;
    const std::string name = FriendlyName(port, link);
    if (name.find(texts::kMakerName) == std::string::npos) continue;
    const size_t com = name.find("COM");
    if (com == std::string::npos) continue;
    // One character after "COM", and a second one when it is a decimal digit.
    std::string digits = name.substr(com + 3, 1);
    if (com + 4 < name.size() && std::isdigit(static_cast<unsigned char>(name[com + 4]))) {
      digits += name[com + 4];
    }
    const int n = PortNumberText(digits);
    link.OpenPort(n);
    link.SetBaudRate(kDeviceBaudRate);
    if (link.PortNumber == n) {
      found = true;
      break;
    }
  }
  if (!found) platform::ErrorBox(link.Ui(), texts::kDeviceNotFound);
  return found;
}

}  // namespace boot

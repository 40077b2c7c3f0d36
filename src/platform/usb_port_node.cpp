#include "usb_port_node.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <map>

namespace platform {
namespace {

// The first line of a sysfs attribute file; nothing when there is no such file.
std::optional<std::string> Attribute(const std::string& folder, const char* name) {
  std::ifstream file(folder + "/" + name);
  if (!file) return std::nullopt;
  std::string line;
  std::getline(file, line);
  return line;
}

// A sysfs id attribute: four hexadecimal digits.
std::optional<uint16_t> HexId(const std::optional<std::string>& text) {
  if (!text || text->empty() || text->size() > 4) return std::nullopt;
  char* end = nullptr;
  const unsigned long value = std::strtoul(text->c_str(), &end, 16);
  if (*end != '\0') return std::nullopt;
  return static_cast<uint16_t>(value);
}

// The properties udev keeps for a device ("E:KEY=VALUE" lines of its database file).
std::map<std::string, std::string> UdevProperties(const std::string& file) {
  std::map<std::string, std::string> properties;
  std::ifstream data(file);
  std::string line;
  while (std::getline(data, line)) {
    if (line.compare(0, 2, "E:") != 0) continue;
    const size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    properties[line.substr(2, equals - 2)] = line.substr(equals + 1);
  }
  return properties;
}

// udev writes spaces in its names as underscores; a port list shows them as spaces.
std::string Spaced(std::string text) {
  for (char& c : text) {
    if (c == '_') c = ' ';
  }
  return text;
}

}  // namespace

std::optional<UsbSerialPort> UsbPortOfNode(const std::string& path, const DeviceTreeRoots& roots) {
  struct stat node {};
  if (path.empty() || ::stat(path.c_str(), &node) != 0 || !S_ISCHR(node.st_mode)) {
    return std::nullopt;
  }
  const std::string number =
      std::to_string(major(node.st_rdev)) + ":" + std::to_string(minor(node.st_rdev));
  char resolved[PATH_MAX];
  if (!::realpath((roots.sys + "/dev/char/" + number).c_str(), resolved)) return std::nullopt;
  // Up from the tty's folder to the USB device: the first folder with both ids. The interface
  // between them has none; a device elsewhere (a pseudo-terminal, a UART) meets none before
  // the root of the device tree.
  const std::string top = roots.sys + "/devices";
  std::string folder = resolved;
  std::optional<uint16_t> vendor, product;
  for (;;) {
    const size_t slash = folder.rfind('/');
    if (slash == std::string::npos || folder.size() <= top.size()) return std::nullopt;
    vendor = HexId(Attribute(folder, "idVendor"));
    product = HexId(Attribute(folder, "idProduct"));
    if (vendor && product) break;
    folder.erase(slash);
  }
  UsbSerialPort port;
  port.path = path;
  port.hasUsbIds = true;
  port.vendorId = *vendor;
  port.productId = *product;
  const std::map<std::string, std::string> udev = UdevProperties(roots.udevData + "/c" + number);
  const auto named = [&udev](const char* key) -> std::optional<std::string> {
    const auto it = udev.find(key);
    if (it == udev.end()) return std::nullopt;
    return it->second;
  };
  if (const auto serial = named("ID_SERIAL_SHORT")) {
    port.serialNumber = *serial;
  } else {
    port.serialNumber = Attribute(folder, "serial").value_or("");
  }
  if (const auto vendorName = named("ID_VENDOR")) {
    port.manufacturer = Spaced(*vendorName);
  } else {
    port.manufacturer = Attribute(folder, "manufacturer").value_or("");
  }
  if (const auto model = named("ID_MODEL")) {
    port.description = Spaced(*model);
  } else {
    port.description = Attribute(folder, "product").value_or("");
  }
  return port;
}

}  // namespace platform

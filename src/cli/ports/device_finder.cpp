/*
 * Finds the device's serial port by its USB id and serial number, and describes ports for
 * messages. FindSingle and FindAtStart run first and store the port's path and serial number
 * through Follow. Moved is then polled during the wait for the bootloader. It takes on the first
 * serial number it sees and returns a path only when exactly one port matches and that port has
 * moved.
 */
#include "ports/device_finder.h"

#include <cstdio>

#include "cli_texts.h"
#include "device_check.h"
#include "ports/port_argument.h"
#include "text_escape.h"

namespace cli {
namespace {

std::string UsbId(const platform::UsbSerialPort& port) {
  char text[16];
  // Four upper-case hex digits each: vendor 1240 and product 10 give "04D8:000A".
  std::snprintf(text, sizeof text, "%04X:%04X", port.vendorId, port.productId);
  return text;
}

// Ports joined with ", " for the not-found and ambiguous messages.
std::string List(const std::vector<platform::UsbSerialPort>& ports) {
  std::string text;
  for (const platform::UsbSerialPort& port : ports) {
    text += (text.empty() ? "" : ", ") + DescribeUsbPort(port);
  }
  return text;
}

}  // namespace

std::string DescribeUsbPort(const platform::UsbSerialPort& port) {
  std::string details;
  // Empty parts are dropped, so no stray commas appear.
  const auto add = [&details](const std::string& part) {
    if (!part.empty()) details += (details.empty() ? "" : ", ") + part;
  };
  if (port.hasUsbIds) add(UsbId(port));
  // What the device says of itself is printed, escaped: it may hold anything.
  if (!port.serialNumber.empty()) add("serial " + platform::TerminalSafe(port.serialNumber));
  std::string name = platform::TerminalSafe(port.manufacturer);
  // Manufacturer and description form one part, joined by a space only when both are present.
  if (!port.description.empty())
    name += (name.empty() ? "" : " ") + platform::TerminalSafe(port.description);
  add(name);
  const std::string path = platform::TerminalSafe(port.path);
  // A port with no ids, serial number or name prints as its bare path.
  return details.empty() ? path : path + " (" + details + ")";
}

platform::UsbSerialPort DeviceFinder::FindSingle() {
  // The remembered serial number is passed along, so once one is known only that device's ports
  // count.
  const std::vector<platform::UsbSerialPort> found = boot::DevicePorts(usb_, serialNumber_);
  if (found.size() == 1) {
    Follow(found.front());
    return found.front();
  }
  // With nothing found, the message lists every serial port the system has, or says there are
  // none.
  if (found.empty()) {
    const std::vector<platform::UsbSerialPort> all = usb_.List();
    throw DeviceNotFound(texts::kAutoNoDevice +
                         (all.empty() ? std::string(texts::kAutoNoPorts)
                                      : texts::kAutoPortsFound + List(all) + ".") +
                         " " + texts::kAutoWhatToDo);
  }
  // Two or more matching ports are a usage error: the user must pick one.
  throw UsageError("--port auto: " + std::to_string(found.size()) +
                   " ports with the device's USB id 04D8:000A: " + List(found) +
                   "; name one with --port");
}

platform::UsbSerialPort DeviceFinder::FindAtStart(bool waitForOne) {
  if (waitForOne && boot::DevicePorts(usb_, serialNumber_).empty()) {
    // Clearing path and serial number lets Moved take the first single port that shows up.
    Follow({});
    return {};
  }
  return FindSingle();
}

std::optional<std::string> DeviceFinder::Moved() {
  const std::vector<platform::UsbSerialPort> found = boot::DevicePorts(usb_, serialNumber_);
  // With none, or with several, the device is neither reported nor followed.
  if (found.size() != 1) return std::nullopt;
  // Serial number learned once, then kept fixed.
  if (serialNumber_.empty()) serialNumber_ = found.front().serialNumber;
  if (found.front().path == path_) return std::nullopt;
  path_ = found.front().path;
  return path_;
}

}  // namespace cli

#include "device_port.h"

#include "device_check.h"
#include "port_table.h"
#include "text_escape.h"
#include "user_interface.h"

namespace app {

DevicePort::DevicePort(dl::TDL_RS& link, platform::PortTable& ports,
                       const platform::UsbSerialLookup& usb, platform::MessageLoop& messages,
                       platform::UserInterface& ui)
    : link_(link), ports_(ports), usb_(usb), messages_(messages), ui_(ui) {}

DevicePort::~DevicePort() {
  if (!searching_) return;
  link_.PortNumber = 0;
  ports_.Bind(searchNumber_, searchNumberPath_);
}

void DevicePort::Take(const platform::UsbSerialPort& port) {
  serialNumber_ = port.serialNumber;
  for (int n = platform::kFirstPort; n <= platform::kLastPort; ++n) {
    if (n != searchNumber_ && ports_.PathOf(n) == port.path) {
      link_.PortNumber = n;
      return;
    }
  }
  ports_.Bind(searchNumber_, port.path);
  link_.PortNumber = searchNumber_;
}

bool DevicePort::Prepare() {
  if (link_.PortNumber != 0) return true;
  searching_ = true;
  searchNumberPath_ = ports_.PathOf(searchNumber_);
  // No path until the device is there: opening it fails, and the wait goes on.
  ports_.Bind(searchNumber_, "");
  link_.PortNumber = searchNumber_;
  const std::vector<platform::UsbSerialPort> found = boot::DevicePorts(usb_, serialNumber_);
  if (found.size() == 1) Take(found.front());
  if (found.size() < 2) return true;

  std::vector<std::string> entries;
  for (const platform::UsbSerialPort& port : found) {
    int number = 0;
    for (int n = platform::kFirstPort; n <= platform::kLastPort && number == 0; ++n) {
      if (n != searchNumber_ && ports_.PathOf(n) == port.path) number = n;
    }
    std::string entry = (number ? platform::PortName(number) + " (" : "(") + port.path;
    if (!port.serialNumber.empty()) entry += ", " + platform::TerminalSafe(port.serialNumber);
    entries.push_back(entry + ")");
  }
  const std::optional<int> chosen = ui_.ChoosePort(entries, -1);
  if (!chosen || *chosen < 0 || *chosen >= static_cast<int>(found.size())) return false;
  Take(found[static_cast<size_t>(*chosen)]);
  // The user's choice is named from now on, as in the port dialog, when its path has a number
  // of its own that the ini file can keep.
  if (link_.PortNumber != searchNumber_) {
    searching_ = false;
    ports_.Bind(searchNumber_, searchNumberPath_);
  }
  return true;
}

void DevicePort::ProcessMessages() {
  messages_.ProcessMessages();
  if (!searching_ || link_.PortOpen) return;
  const std::vector<platform::UsbSerialPort> found = boot::DevicePorts(usb_, serialNumber_);
  if (found.size() == 1) {
    Take(found.front());
  } else if (found.empty()) {
    // Unplugged again: the number stands for no device until it is back, wherever it comes.
    ports_.Bind(searchNumber_, "");
    link_.PortNumber = searchNumber_;
  }
}

}  // namespace app

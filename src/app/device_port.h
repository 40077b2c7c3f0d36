#pragma once
// The device's own port for a step of the window when no port was ever named: none stored in the
// ini file, none chosen by hand. Then the step does not take the first free port (on most PCs a
// built-in /dev/ttyS0, where it would wait for ever and which would be stored as the user's
// choice): it looks for the port whose USB id is the device's, 04D8:000A (the lookup that
// `--port auto` of the command line uses), and waits for one to appear when none is plugged in
// yet. A port found so is used for that step only and never stored; the next step looks again,
// so the device is found wherever it enumerates. With two such ports the user is asked which one;
// the one chosen is named from then on, as a choice in the port dialog is.

#include <optional>
#include <string>

#include "DL_RS232.h"
#include "message_loop.h"
#include "port_table.h"
#include "usb_serial.h"
#include "user_interface.h"

namespace app {

class DevicePort : public platform::MessageLoop {
 public:
  // `ports` is the table the link's port numbers stand for; `messages` the program's own loop,
  // which ProcessMessages runs first.
  // `ui` is asked which port to take when there are several.
  DevicePort(dl::TDL_RS& link, platform::PortTable& ports, const platform::UsbSerialLookup& usb,
             platform::MessageLoop& messages, platform::UserInterface& ui);
  // Puts the link back as it was: no port named (unless the user chose one), the table's own
  // binding of the number the search used.
  ~DevicePort() override;
  DevicePort(const DevicePort&) = delete;
  DevicePort& operator=(const DevicePort&) = delete;

  // Before the step. A named port: nothing to do. Else one port with the device's id is taken;
  // with several the user chooses (the port dialog with those ports); with none the link gets a
  // port number that stands for no device until the wait finds one. False: the user cancelled the
  // choice, and the step is not to start.
  bool Prepare();
  // The wait's pass (the step's message loop): the program's loop, then, while the step is
  // searching and its port is closed (absent, unplugged), a look for the device's port.
  void ProcessMessages() override;

 private:
  // Makes `port` the link's port: the number its path has in the table, else the search's own
  // number bound to it for this step.
  void Take(const platform::UsbSerialPort& port);

  dl::TDL_RS& link_;
  platform::PortTable& ports_;
  const platform::UsbSerialLookup& usb_;
  platform::MessageLoop& messages_;
  platform::UserInterface& ui_;
  bool searching_ = false;
  // The number the search binds to the device's path (or to no path while none is there), and
  // that number's own binding, given back afterwards.
  int searchNumber_ = platform::kLastPort;
  std::string searchNumberPath_;
  // Once a device has been found, only a port with its serial number is taken for it.
  std::string serialNumber_;
};

}  // namespace app

#pragma once
// The services and places the main window works with. The program passes the real ones; tests
// pass an in-memory port system, a virtual clock, a scripted user and temporary folders.

#include <memory>
#include <optional>
#include <string>

#include "DL_RS232.h"
#include "clock.h"
#include "frame_trace.h"
#include "message_loop.h"
#include "port_look.h"
#include "port_table.h"
#include "priority.h"
#include "serial_handle.h"
#include "usb_serial.h"
#include "user_interface.h"

namespace app {

// Where the program lives and where its ini file goes.
struct ProgramPlace {
  // Full path of the program file: its folder is the program folder, its name without the
  // extension names the ini file.
  std::string programFile;
  // The per-user application-data folder, used instead of the program folder by an installed
  // copy and when the program folder cannot be written.
  std::string userDataDir;
  // Whether the program folder can be written; nothing: ask the file system.
  std::optional<bool> programDirWritable{};
  // Whether this is an installed copy; nothing: look for the install's marker beside the program
  // (platform::IsInstalledCopy).
  std::optional<bool> installed{};
};

struct AppContext {
  platform::SerialHandle& serial;
  platform::Clock& clock;
  platform::MessageLoop& messages;
  platform::Priority& priority;
  // Whom the window, its link and its steps tell and ask.
  platform::UserInterface& ui;
  ProgramPlace place;
  // Port numbers to device paths; the main window adds the ini file's bindings before it makes
  // the link, since making the link probes the ports.
  platform::PortTable ports{};
  // The frames on the wire of the step that runs or ran last, for the trace file of a failed one;
  // the link writes into it, so it is declared before the link.
  dl::FrameTrace trace{nullptr, ""};
  // The window's link object, made when the main window is first shown and destroyed with the
  // context, which closes the port. The window hands it to whatever needs it (its steps, the
  // port dialog); nothing else keeps a reference to it.
  std::unique_ptr<dl::TracingLink> link{};
  // The USB serial ports, for the automatic device search; none when not set.
  const platform::UsbSerialLookup* usb = nullptr;
  // What the wait for the device sees of a port it cannot open; none: the system's look.
  const platform::PortLook* portLook = nullptr;
};

}  // namespace app

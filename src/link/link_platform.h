#pragma once
// The services one device-link object works with. The program passes the real ones; tests pass an
// in-memory port system, a virtual clock and a scripted user.

#include "clock.h"
#include "message_loop.h"
#include "port_table.h"
#include "priority.h"
#include "serial_handle.h"
#include "user_interface.h"

namespace dl {

struct LinkPlatform {
  platform::SerialHandle& serial;
  platform::Clock& clock;
  platform::MessageLoop& messages;
  platform::Priority& priority;
  // Port numbers to device paths; must hold its bindings before the link is made, since making
  // the link probes the ports.
  const platform::PortTable& ports;
  // Whom the link tells of its failures and asks its questions (the port dialogs, the loaders'
  // progress window).
  platform::UserInterface& ui;
  // Whether making the link says "no free port" when its probe finds none. The command line,
  // which names one port and waits for it, has no use for that news.
  bool sayNoFreePortAtStart = true;
};

}  // namespace dl

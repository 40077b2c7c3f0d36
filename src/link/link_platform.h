#pragma once
// The services one device-link object works with. The program passes the real ones; tests pass an
// in-memory port system and a virtual clock.

#include "clock.h"
#include "message_loop.h"
#include "port_table.h"
#include "priority.h"
#include "serial_handle.h"

namespace dl {

struct LinkPlatform {
  platform::SerialHandle& serial;
  platform::Clock& clock;
  platform::MessageLoop& messages;
  platform::Priority& priority;
  // Port numbers to device paths; must hold its bindings before the link is made, since making
  // the link probes the ports.
  const platform::PortTable& ports;
};

}  // namespace dl

#pragma once
// The link on port 1 of an in-memory port system and a virtual clock, with a scripted user: what
// the fuzz targets drive, as the engine and step tests do, with no real port and no real time.

#include <memory>

#include "DL_RS232.h"
#include "memory_serial.h"
#include "message_loop.h"
#include "port_table.h"
#include "priority.h"
#include "scripted_ui.h"
#include "step_parts.h"

struct LinkWorld {
  LinkWorld() {
    Line();  // present and free before the link probes the ports
    link = std::make_unique<dl::TDL_RS>(
        dl::LinkPlatform{serial, clock, messages, priority, ports, ui});
  }

  platform::MemoryLine& Line() { return serial.Line(platform::DefaultPortPath(1)); }

  // The link as the main window leaves it between steps: RS485 with echo, 19200 baud, 100 ms
  // reply time, port closed.
  void SetUpForSteps() { boot::SetUpStepLine(*link); }

  platform::VirtualClock clock{1000};
  platform::MemorySerialHandle serial{clock};
  platform::NoMessageLoop messages;
  platform::CountingPriority priority;
  platform::PortTable ports;
  platform::ScriptedUi ui;
  std::unique_ptr<dl::TDL_RS> link;
};

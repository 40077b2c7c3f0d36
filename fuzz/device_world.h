#pragma once
// A step's world for the device-side fuzz targets: the link set up as the main window leaves it,
// the hostile device on its line, a scripted user who answers Yes, and the step environment, with
// backups going to a folder of this process.

#include <string>

#include "hostile_device.h"
#include "link_error.h"
#include "link_world.h"
#include "require.h"
#include "step_env.h"
#include "temp_folder.h"
#include "usb_serial.h"

struct DeviceWorld : LinkWorld {
  DeviceWorld(FuzzInput& input, const TempFolder& folder)
      : device(Line(), input), env{*link, messages, clock, noUsb, state, folder.Path()} {
    SetUpForSteps();
    env.now = [] { return boot::LocalDateTime{2026, 12, 17, 12, 40}; };
    ui.confirmations.push_back(platform::kAnswerYes);
  }

  // Runs one step (a callable returning its outcome). Only a device that lies may end it with a
  // link error, and on every way out the step has closed the port.
  template <typename Step>
  boot::Outcome Run(Step step) {
    boot::Outcome outcome = boot::Outcome::Failed;
    try {
      outcome = step();
    } catch (const dl::LinkError&) {
      Require(!device.Honest());
    }
    Require(!serial.IsOpen());
    return outcome;
  }

  HostileDevice device;
  platform::NoUsbSerialLookup noUsb;
  boot::StepState state;
  boot::StepEnv env;
};

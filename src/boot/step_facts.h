#pragma once
// What a step's report adds to the service record's line, the same in the window and on the
// command line.

#include <string>

#include "device_facts.h"
#include "step_report.h"
#include "usb_serial.h"

namespace boot {

// Puts the port's path, its USB serial number (the report's, else the one `usb` finds at the
// port; none: no lookup), the device as it answered and what the read-back proved into `facts`.
// A serial number or a device the report does not know leaves the one already there.
void NoteStepFacts(platform::DeviceFacts& facts, const StepReport& report,
                   const std::string& portPath, const platform::UsbSerialLookup* usb);

}  // namespace boot

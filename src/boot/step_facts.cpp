/*
 * Copies what a step's report shows about the port and the device into the facts of a
 * service-record line.
 */
#include "step_facts.h"

#include "usb_serial_at.h"

namespace boot {

void NoteStepFacts(platform::DeviceFacts& facts, const StepReport& report,
                   const std::string& portPath, const platform::UsbSerialLookup* usb) {
  facts.portPath = portPath;
  // The report's serial number comes first; the port lookup runs only when the report has none and
  // `usb` is not null, and an empty result leaves facts.usbSerial as it was.
  const std::string serial = !report.usbSerial.empty() ? report.usbSerial
                             : usb                     ? platform::UsbSerialAt(*usb, portPath)
                                                       : std::string();
  if (!serial.empty()) facts.usbSerial = serial;
  if (report.device) {
    facts.deviceType = report.device->DeviceType;
    facts.deviceVersion = report.device->DeviceVersion;
  }
  facts.verified = report.Verified();
  if (report.linkError) facts.linkError = dl::LinkErrorName(*report.linkError);
}

}  // namespace boot

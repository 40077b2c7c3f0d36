#pragma once
// The USB serial number of the device behind a port path, for the service record and for telling
// one device from another between the steps of a service visit.

#include <string>

#include "usb_serial.h"

namespace platform {

// The serial number of the USB port that is the file `path` names (a /dev/serial/by-id link,
// /dev/ttyACM0), as UsbSerialLookup::PortAt finds it. Empty when no USB port with a serial number
// is that file: a pseudo-terminal, an absent device, a device without one.
std::string UsbSerialAt(const UsbSerialLookup& usb, const std::string& path);

}  // namespace platform

#pragma once
// The device check that each step runs before it touches the port. With AutoSearch off it passes
// at once and the step uses the port chosen before. With AutoSearch on it looks for the device's
// USB serial port (vendor 04D8, product 000A) among the ports the system lists, opens it and makes
// it the link's port.

#include <string>

#include "DL_RS232.h"
#include "usb_serial.h"

namespace boot {

inline constexpr uint16_t kDeviceVendorId = 0x04D8;
inline constexpr uint16_t kDeviceProductId = 0x000A;

// Whether a serial port is the device's own: a USB port with vendor id 04D8 and product id 000A.
inline bool IsDevicePort(const platform::UsbSerialPort& port) {
  return port.hasUsbIds && port.vendorId == kDeviceVendorId && port.productId == kDeviceProductId;
}

// The name the system shows for a USB serial port: manufacturer, description and "(COMn)" with
// the number the port table gives its path; without a number when no port number stands for it.
std::string FriendlyName(const platform::UsbSerialPort& port, const dl::TDL_RS_Base& link);

// The port number in a text of one or two characters, as the device search reads it after "COM":
// leading blanks and a sign allowed, "$" for hexadecimal. Throws std::runtime_error
// "'<text>' is not a valid integer value" for anything else.
int PortNumberText(const std::string& text);

// True: the step may go on (with AutoSearch on, the device's port is open at 19200 baud and is the
// link's PortNumber). False: the device was not found and "Не вижу МК." has been shown. With
// AutoSearch off: true when a port is named (see TDL_RS_Base::EnsurePortNamed) and its path may be
// a serial line; with none named and none free, "Нет свободного COM-порта!" has been shown, and
// for a port whose binding was not taken or whose path is no serial line (the console, a regular
// file) the reason has been shown, and the result is false.
bool CheckDevice(bool autoSearch, dl::TDL_RS& link, const platform::UsbSerialLookup& usb);

}  // namespace boot

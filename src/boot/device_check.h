#pragma once
// How the device's own port is recognised, and the check that each step runs before it touches
// the port: the step uses the port chosen before, and with none named takes the first free one.

#include <string>
#include <vector>

#include "DL_RS232.h"
#include "usb_serial.h"

namespace boot {

inline constexpr uint16_t kDeviceVendorId = 0x04D8;
inline constexpr uint16_t kDeviceProductId = 0x000A;

// Whether a serial port is the device's own: a USB port with vendor id 04D8 and product id 000A.
inline bool IsDevicePort(const platform::UsbSerialPort& port) {
  return port.hasUsbIds && port.vendorId == kDeviceVendorId && port.productId == kDeviceProductId;
}

// The device's own ports among those the system lists now, in the system's order. With a serial
// number (a device already found), only the ports that carry it: another device of the same
// kind plugged in meanwhile is not taken for it.
std::vector<platform::UsbSerialPort> DevicePorts(const platform::UsbSerialLookup& usb,
                                                 const std::string& serialNumber = {});

// True: the step may go on. True when a port is named (see TDL_RS_Base::EnsurePortNamed) and its
// path may be a serial line; with none named and none free, "Нет свободного COM-порта!" has been
// shown, and for a port whose binding was not taken or whose path is no serial line (the console,
// a regular file) the reason has been shown, and the result is false.
bool CheckDevice(dl::TDL_RS& link);

}  // namespace boot

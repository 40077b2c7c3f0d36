/*
 * Reports USB serial ports. List makes one UsbSerialPort per port that QSerialPortInfo finds,
 * copying its fields, while PortAt reads a single node through UsbPortOfNode.
 */
#include "qt_usb_serial.h"

#include <QSerialPortInfo>

#include "usb_port_node.h"

namespace platform {

std::vector<UsbSerialPort> QtUsbSerialLookup::List() const {
  std::vector<UsbSerialPort> ports;
  for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
    UsbSerialPort port;
    port.path = info.systemLocation().toStdString();
    // Ids count only when both are known; vendorId and productId are copied either way, so
    // hasUsbIds tells whether they mean anything.
    port.hasUsbIds = info.hasVendorIdentifier() && info.hasProductIdentifier();
    port.vendorId = info.vendorIdentifier();
    port.productId = info.productIdentifier();
    port.serialNumber = info.serialNumber().toStdString();
    port.manufacturer = info.manufacturer().toStdString();
    port.description = info.description().toStdString();
    ports.push_back(std::move(port));
  }
  return ports;
}

std::optional<UsbSerialPort> QtUsbSerialLookup::PortAt(const std::string& path) const {
  return UsbPortOfNode(path);
}

}  // namespace platform

// pic32boot-cli ports: the serial ports there are, numbered as --port takes them, with their USB
// identity; the device (04D8:000A) marked. Offline: no port is opened.

#include <CLI/CLI.hpp>
#include <QJsonArray>

#include "commands/command_set.h"
#include "port_table.h"
#include "ports/port_list.h"
#include "run/device_step.h"
#include "run/exit_status.h"
#include "terminal/report_format.h"
#include "text_escape.h"

namespace cli {
namespace {

std::string UsbIdText(const platform::UsbSerialPort& usb) {
  if (!usb.hasUsbIds) return "";
  return Hex(usb.vendorId).substr(2) + ":" + Hex(usb.productId).substr(2);
}

QJsonObject RowJson(const PortRow& row) {
  QJsonObject object{
      {"number", row.number}, {"path", QString::fromStdString(row.path)}, {"device", row.device}};
  if (row.usb) {
    if (row.usb->hasUsbIds) object.insert("usbId", QString::fromStdString(UsbIdText(*row.usb)));
    object.insert("serialNumber", QString::fromStdString(row.usb->serialNumber));
    object.insert("manufacturer", QString::fromStdString(row.usb->manufacturer));
    object.insert("description", QString::fromStdString(row.usb->description));
  }
  return object;
}

class PortsCommand : public Command {
 public:
  CLI::App* Define(CLI::App& parent) override {
    return parent.add_subcommand(
        "ports",
        "List the ports 1..32 that exist (with the [Ports] bindings of the window's ini file) and "
        "the other USB serial ports, with device path, USB vendor:product id, serial number, "
        "manufacturer and description; the device (04D8:000A) is marked. Opens no port.");
  }
  bool NeedsPort() const override { return false; }

  int Run(CommandContext& context) const override {
    const std::vector<PortRow> rows = ListPorts(LoadPortTable(context), context.usb);
    QJsonArray list;
    for (const PortRow& row : rows) list.append(RowJson(row));
    context.result.insert("ports", list);
    if (context.options.json) return kExitDone;
    std::vector<std::vector<std::string>> cells{
        {"Порт", "Путь", "USB", "Серийный номер", "Производитель", "Описание", ""}};
    for (const PortRow& row : rows) {
      const platform::UsbSerialPort usb = row.usb.value_or(platform::UsbSerialPort{});
      // What the devices say of themselves may hold anything: escaped for the terminal (the
      // JSON above carries it as it is, QJsonDocument escaping it there).
      cells.push_back({row.number ? platform::PortName(row.number) : "-",
                       platform::TerminalSafe(row.path), UsbIdText(usb),
                       platform::TerminalSafe(usb.serialNumber),
                       platform::TerminalSafe(usb.manufacturer),
                       platform::TerminalSafe(usb.description), row.device ? "<- МК" : ""});
    }
    PrintTable(context.results, cells);
    return kExitDone;
  }
};

}  // namespace

std::unique_ptr<Command> MakePortsCommand() {
  return std::make_unique<PortsCommand>();
}

}  // namespace cli

/*
 * Builds the window's AppContext over in-memory ports, a virtual clock, and either a scripted user
 * or the user interface the test passes in, with the program placed in a temporary folder. The
 * constructor links the fake USB list and the port look into the context. A test then adds ports,
 * makes the window with Start, and reads or writes the program's ini file. The window is destroyed
 * before the other members it refers to.
 */
#include "form_rig.h"

#include <QDir>
#include <QFile>

#include "IniFls.h"
#include "port_table.h"

namespace apptest {

// A path with no in-memory line, or one whose line is not present, does not exist.
bool MemoryPortLook::Exists(const std::string& path) const {
  const platform::MemoryLine* line = serial_.Find(path);
  return line && line->present;
}

// Gives the holders the test set for this path, and an empty list for any other path.
std::vector<platform::PortHolder> MemoryPortLook::Holders(const std::string& path) const {
  const auto it = holders.find(path);
  return it == holders.end() ? std::vector<platform::PortHolder>{} : it->second;
}

FormRig::FormRig(platform::UserInterface* userInterface)
    : context{serial,
              clock,
              messages,
              priority,
              userInterface ? *userInterface : ui,
              {folder.File("pic32boot"), folder.File("user-data")}} {
  // The pointers are set only after the context is built.
  context.usb = &usb;
  context.portLook = &look;
  // A USB port added with AddDevicePort is listed only while its in-memory line reports present.
  usb.ListOnly(
      [this](const platform::UsbSerialPort& port) { return serial.Line(port.path).present; });
}

FormRig::~FormRig() {
  // The window goes first, while the context and the rig members it refers to still exist.
  form_.reset();
}

std::string FormRig::ProgramFile() const {
  return context.place.programFile;
}
std::string FormRig::ProgramDir() const {
  return folder.Path();
}
std::string FormRig::IniPath() const {
  return ProgramFile() + ".ini";
}

// Truncates the file and writes the bytes unchanged (for example " \r\n"). If the file cannot be
// opened, nothing is written and no error is reported.
void FormRig::WriteIni(const std::string& bytes) const {
  QFile file(QString::fromStdString(IniPath()));
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
  file.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

std::string FormRig::IniBytes() const {
  QFile file(QString::fromStdString(IniPath()));
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll().toStdString();
}

bool FormRig::IniExists() const {
  return QFile::exists(QString::fromStdString(IniPath()));
}

std::string FormRig::IniValue(const std::string& section, const std::string& key) const {
  if (!IniExists()) return "<no file>";
  const platform::TMIniFile ini(IniPath());
  return ini.ReadValue(section, key).value_or("<none>");
}

// Returns the line so a test can change it afterwards; `taken` marks the port as held by another
// program.
platform::MemoryLine& FormRig::AddPort(int n, bool taken) {
  platform::MemoryLine& line = serial.Line(platform::DefaultPortPath(n));
  line.taken = taken;
  return line;
}

platform::MemoryLine& FormRig::AddDevicePort(int n, const std::string& serialNumber) {
  // The USB record uses the same path as the in-memory line added below, so the USB list filter
  // set up in the constructor lists it.
  platform::UsbSerialPort port =
      UsbPort(platform::DefaultPortPath(n), 0x04D8, 0x000A, serialNumber, "PIC32 Bootloader");
  port.manufacturer = "Brevoskalder";
  usb.Add(port);
  return AddPort(n);
}

bool FormRig::Close() {
  // Needs a window made by Start; the result is QWidget::close's answer.
  return form_->close();
}

}  // namespace apptest

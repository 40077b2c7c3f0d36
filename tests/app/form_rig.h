#pragma once
// A main window on an in-memory port system, a virtual clock, a scripted user and a temporary
// program folder: start-up and close without a display or a real port.

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Main32.h"
#include "fake_usb.h"
#include "memory_serial.h"
#include "port_look.h"
#include "scripted_ui.h"
#include "temp_dir.h"
#include "usb_serial.h"

namespace apptest {

// What the window's wait sees of the in-memory ports: a port is there when its line is present;
// the holders and the ports this user may not open are the test's to say.
class MemoryPortLook : public platform::PortLook {
 public:
  explicit MemoryPortLook(const platform::MemorySerialHandle& serial) : serial_(serial) {}
  bool Exists(const std::string& path) const override;
  bool Accessible(const std::string& path) const override { return refused.count(path) == 0; }
  std::vector<platform::PortHolder> Holders(const std::string& path) const override;

  std::map<std::string, std::vector<platform::PortHolder>> holders;
  std::set<std::string> refused;

 private:
  const platform::MemorySerialHandle& serial_;
};

class FormRig {
 public:
  // The window talks to `userInterface` when given (the real dialogs), else to the scripted `ui`.
  explicit FormRig(platform::UserInterface* userInterface = nullptr);
  ~FormRig();

  // The program file is <temporary folder>/pic32boot; its ini file pic32boot.ini beside it.
  std::string ProgramFile() const;
  std::string ProgramDir() const;
  std::string IniPath() const;
  void WriteIni(const std::string& bytes) const;
  // The ini file's bytes; empty when it does not exist.
  std::string IniBytes() const;
  bool IniExists() const;
  // A value of the ini file as the store reads it; "<none>" when the key is absent.
  std::string IniValue(const std::string& section, const std::string& key) const;

  // Makes port n (default device path) present and free; `taken`: held by another program.
  platform::MemoryLine& AddPort(int n, bool taken = false);
  // Port n as the device's USB port (USB id 04D8:000A, this serial number), present and free.
  platform::MemoryLine& AddDevicePort(int n, const std::string& serialNumber = "PB0001");

  // Makes the window (of type Form) and shows it, which runs FormShow.
  template <typename Form = app::TMainForm>
  Form& Start() {
    auto made = std::make_unique<Form>(context);
    Form& form = *made;
    form_ = std::move(made);
    form.show();
    return form;
  }
  app::TMainForm& Form() { return *form_; }
  // Asks the window to close, as the user does; true when it closed.
  bool Close();
  // Destroys the window; the context stays.
  void DestroyForm() { form_.reset(); }

  TempDir folder;
  platform::VirtualClock clock;
  platform::MemorySerialHandle serial{clock};
  platform::NoMessageLoop messages;
  platform::CountingPriority priority;
  platform::ScriptedUi ui;
  // The device ports AddDevicePort adds, listed while their in-memory line is there.
  FakeUsb usb;
  MemoryPortLook look{serial};
  app::AppContext context;

 private:
  std::unique_ptr<app::TMainForm> form_;
};

}  // namespace apptest

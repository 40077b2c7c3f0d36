#pragma once
// TDLBaseDevice: the base of every device component. It carries the device's display name and
// ini-file section, empty hooks for its settings, an optional pair of menu entries and an enabled
// flag.

#include <cstdint>
#include <functional>
#include <string>

#include "IniFls.h"
#include "menu.h"

namespace dl {

class TDLBaseDevice {
 public:
  TDLBaseDevice(platform::MenuItem* menuParent1, platform::MenuItem* menuParent2);
  virtual ~TDLBaseDevice() = default;
  TDLBaseDevice(const TDLBaseDevice&) = delete;
  TDLBaseDevice& operator=(const TDLBaseDevice&) = delete;

  // For each parent that is given and whose flag is set: a new entry captioned `Caption`, owned by
  // and added to that parent, kept as MenuItem1 or MenuItem2.
  void CreateMenuItems();
  // Adds a command under MenuItem1 and returns it; nothing (null) when MenuItem1 does not exist.
  platform::MenuItem* AddMenuItem(const std::string& caption, const std::string& shortcut,
                                  int helpContext, std::function<void()> onClick);

  virtual void ReadConfig(platform::TMIniFile& ini);
  virtual void WriteConfig(platform::TMIniFile& ini);
  // Extension points for device components; no class of this program uses them.
  virtual void ExtensionProc1() {}
  virtual void ExtensionProc2() {}
  virtual bool ExtensionCheck() { return true; }
  virtual void ExtensionProc3() {}
  virtual void ExtensionProc4() {}
  virtual void ExtensionProc5() {}
  virtual void StateChanged() {}
  virtual void Enable();
  virtual void Disable();

  bool Enabled = false;
  std::string ConfigSection;
  platform::MenuItem* MenuParent1 = nullptr;
  bool ShowInMenu1 = false;
  platform::MenuItem* MenuItem1 = nullptr;
  platform::MenuItem* MenuParent2 = nullptr;
  bool ShowInMenu2 = false;
  platform::MenuItem* MenuItem2 = nullptr;
  std::string Caption;
  // Descriptive values of the device; nothing in this program reads them.
  uint32_t ClockHz = 7372800;
  uint16_t McuType = 663;
  uint8_t McuVariant = 3;
};

}  // namespace dl

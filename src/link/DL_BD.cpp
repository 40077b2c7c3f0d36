/*
 * Gives TDLBaseDevice its menu entries and enabled flag: entries exist only for parents that are
 * given and flagged, commands hang under the first entry only, the settings hooks do nothing, and
 * Enable and Disable set the flag before calling StateChanged, so an override sees the new value.
 */
#include "DL_BD.h"

namespace dl {

TDLBaseDevice::TDLBaseDevice(platform::MenuItem* menuParent1, platform::MenuItem* menuParent2)
    : MenuParent1(menuParent1), MenuParent2(menuParent2) {}

void TDLBaseDevice::CreateMenuItems() {
  if (MenuParent1 && ShowInMenu1) MenuItem1 = MenuParent1->AddChild(Caption, "(None)", 0, nullptr);
  if (MenuParent2 && ShowInMenu2) MenuItem2 = MenuParent2->AddChild(Caption, "(None)", 0, nullptr);
}

platform::MenuItem* TDLBaseDevice::AddMenuItem(const std::string& caption,
                                               const std::string& shortcut, int helpContext,
                                               std::function<void()> onClick) {
  // Null until CreateMenuItems has made the first entry, and also when the first parent is missing
  // or ShowInMenu1 is false; the command is then not added anywhere.
  if (!MenuItem1) return nullptr;
  return MenuItem1->AddChild(caption, shortcut, helpContext, std::move(onClick));
}

void TDLBaseDevice::ReadConfig(platform::TMIniFile&) {}
void TDLBaseDevice::WriteConfig(platform::TMIniFile&) {}

void TDLBaseDevice::Enable() {
  Enabled = true;
  StateChanged();
}

void TDLBaseDevice::Disable() {
  Enabled = false;
  StateChanged();
}

}  // namespace dl

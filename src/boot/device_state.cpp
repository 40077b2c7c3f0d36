#include "device_state.h"

namespace boot {

const char* DeviceStateWord(DeviceState state) {
  switch (state) {
    case DeviceState::Untouched:
      return "untouched";
    case DeviceState::FirmwareIncomplete:
    case DeviceState::FirmwareUnfinished:
      return "firmwareIncomplete";
    case DeviceState::FirmwareResetPending:
      return "firmwareResetPending";
    case DeviceState::FactorySettings:
      return "factorySettings";
    case DeviceState::SettingsIncomplete:
    case DeviceState::SettingsUnverified:
    case DeviceState::SettingsDiffer:
      return "settingsIncomplete";
    case DeviceState::LayoutChanged:
      return "layoutChanged";
    case DeviceState::Serviced:
      break;
  }
  return "serviced";
}

}  // namespace boot

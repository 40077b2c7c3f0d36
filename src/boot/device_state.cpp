#include "device_state.h"

#include <cstddef>

namespace boot {

namespace {

// Each state's word, in the order of the enumeration: the states a user is told alike (a firmware
// not finished, settings not all written or not as written) share one.
constexpr const char* kWords[] = {
    "untouched",       "firmwareIncomplete", "firmwareIncomplete", "firmwareResetPending",
    "factorySettings", "settingsIncomplete", "settingsIncomplete", "settingsIncomplete",
    "layoutChanged",   "serviced",
};
static_assert(sizeof kWords / sizeof kWords[0] == static_cast<size_t>(DeviceState::Serviced) + 1,
              "one word for each state");

}  // namespace

const char* DeviceStateWord(DeviceState state) {
  return kWords[static_cast<size_t>(state)];
}

}  // namespace boot

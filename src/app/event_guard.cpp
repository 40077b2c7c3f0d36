#include "event_guard.h"

#include <exception>

#include "user_interface.h"

namespace app {

void RunGuarded(const std::function<void()>& handler) {
  try {
    handler();
  } catch (const std::exception& e) {
    platform::ErrorBox(e.what());
  }
}

}  // namespace app

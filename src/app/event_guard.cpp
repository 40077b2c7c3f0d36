#include "event_guard.h"

#include <exception>

#include "user_interface.h"

namespace app {

void RunGuarded(const std::function<void()>& handler) {
  try {
    handler();
  } catch (const std::exception& e) {
    platform::ErrorBox(e.what());
  } catch (...) {
    // Nothing may cross Qt's event loop; an error of unknown kind is still reported.
    platform::ErrorBox("Unknown error");
  }
}

}  // namespace app

#include "event_guard.h"

#include <exception>

namespace app {

void RunGuarded(platform::UserInterface& ui, const std::function<void()>& handler) {
  try {
    handler();
  } catch (const std::exception& e) {
    platform::ErrorBox(ui, e.what());
  } catch (...) {
    // Nothing may cross Qt's event loop; an error of unknown kind is still reported.
    platform::ErrorBox(ui, "Unknown error");
  }
}

}  // namespace app

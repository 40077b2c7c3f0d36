#pragma once
// Event handlers of the windows run through RunGuarded: an error that escapes a handler is shown
// to the user in an error box with its text, and the program goes on. No exception may cross Qt's
// event loop.

#include <functional>

#include "user_interface.h"

namespace app {

// Runs `handler`; a std::exception that leaves it is shown with platform::ErrorBox on `ui`.
void RunGuarded(platform::UserInterface& ui, const std::function<void()>& handler);

}  // namespace app

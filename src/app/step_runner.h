#pragma once
// One action at a time. A step (backup, upload, restore, the manual port choice) keeps the event
// loop turning while it waits for the device, so the user can still press buttons; the runner
// refuses any second action until the first has ended, and tells its owner when the busy state
// changes so that the window can show its buttons disabled.

#include <functional>

#include "user_interface.h"

namespace app {

class StepRunner {
 public:
  // `onBusyChanged` is called with true before a step body starts and with false after it has
  // ended, on every way out. Errors of a body are shown on `ui`.
  StepRunner(platform::UserInterface& ui, std::function<void(bool busy)> onBusyChanged);

  // Runs `body` unless a step is running already; then it does nothing and returns false. An
  // exception that leaves `body` is shown in an error box; Run itself does not throw.
  bool Run(const std::function<void()>& body);
  bool Busy() const { return busy_; }

 private:
  platform::UserInterface& ui_;
  std::function<void(bool)> onBusyChanged_;
  bool busy_ = false;
};

}  // namespace app

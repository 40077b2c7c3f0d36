/*
 * Runs step bodies one at a time. Run refuses while busy_ is set; otherwise a local scope object
 * sets busy_ and tells the owner, the body runs through RunGuarded, and the scope's destructor
 * clears busy_ and tells the owner again.
 */
#include "step_runner.h"

#include <utility>

#include "event_guard.h"

namespace app {

StepRunner::StepRunner(platform::UserInterface& ui, std::function<void(bool busy)> onBusyChanged)
    : ui_(ui), onBusyChanged_(std::move(onBusyChanged)) {}

bool StepRunner::Run(const std::function<void()>& body) {
  // Checked before the scope is made, so a refused call sends no busy notifications.
  if (busy_) return false;
  // Clears the busy state on every way out of the body.
  class BusyScope {
   public:
    explicit BusyScope(StepRunner& runner) : runner_(runner) {
      runner_.busy_ = true;
      if (runner_.onBusyChanged_) runner_.onBusyChanged_(true);
    }
    ~BusyScope() {
      runner_.busy_ = false;
      if (runner_.onBusyChanged_) runner_.onBusyChanged_(false);
    }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

   private:
    StepRunner& runner_;
  } scope(*this);
  // A body that turns the event loop may trigger a second Run, which sees busy_ still set and
  // returns false.
  RunGuarded(ui_, body);
  return true;
}

}  // namespace app

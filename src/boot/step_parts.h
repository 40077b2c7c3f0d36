#pragma once
// Pieces that the three steps share: the port held open for one step, the progress window's
// waiting phase, and the gauge's rounding.

#include <cstdint>
#include <memory>

#include "DL_RS232.h"
#include "step_env.h"
#include "user_interface.h"

namespace boot {

inline constexpr uint32_t kDeviceBaudRate = 19200;

// Opens the link's port at 19200 baud for one step and closes it on every way out.
class PortSession {
 public:
  explicit PortSession(dl::TDL_RS& link);
  ~PortSession();
  PortSession(const PortSession&) = delete;
  PortSession& operator=(const PortSession&) = delete;

 private:
  dl::TDL_RS& link_;
};

// Makes the step's progress window in its waiting state: Cancel shown, the gauge hidden, the text
// asking the user to reconnect the device's power.
std::unique_ptr<platform::Progress> ShowWaitingProgress();

// Shows `label` with the gauge at 0 and lets pending messages be handled.
void StartGaugePhase(platform::Progress& progress, const char* label, StepEnv& env);

// Ends the part of a step that offers Cancel. False when Cancel has been pressed while it was
// offered: the step ends there, silently, as the user asked. Otherwise Cancel is hidden and the
// result is true; from then on a window's Cancel cannot be pressed, so the step runs to an end the
// user is told of.
bool HideCancelUnlessPressed(platform::Progress& progress);

// numerator / denominator rounded to the nearest whole number, halves to the even neighbour
// (12.5 gives 12, 37.5 gives 38). The denominator must not be 0.
int RoundHalfEven(uint64_t numerator, uint64_t denominator);

}  // namespace boot

#pragma once
// Pieces that the steps share: the line set up for them, the port held open for one step, the
// progress window's waiting phase, the step's report filled and its failures shown, and the
// gauge's rounding.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "DL_RS232.h"
#include "link_error.h"
#include "step_env.h"
#include "user_interface.h"

namespace boot {

inline constexpr uint32_t kDeviceBaudRate = 19200;

// Sets the link up as every step expects to find it: 8 data bits, no parity, 2 stop bits, 19200
// baud, an RS485 line on which the request's echo comes back, 100 ms for a reply, and the port
// closed until a step opens it. The window, the command line, the tests, the fuzz targets and the
// benchmarks all set the line up with this.
void SetUpStepLine(dl::TDL_RS& link);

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

// Makes the step's progress window in its waiting state: Cancel shown, the gauge hidden, no text
// yet (WaitForBootloader asks for the reconnection once the device has not answered).
std::unique_ptr<platform::Progress> ShowWaitingProgress(platform::UserInterface& ui);

// Runs a step's body and gives its report the body's outcome. A file error (FileError) ends the
// step Refused, any other error (a dl::LinkError above all) Failed; either is shown in an error
// box once the body has closed its progress window and port, and kept as the report's message.
StepReport RunReported(StepEnv& env, const std::function<Outcome(StepReport&)>& body);

// Shows `text` in an error box or an information box and keeps it as the report's message.
void ShowError(StepEnv& env, StepReport& report, const std::string& text);
// ShowError with a link failure's text, noting its kind in the report.
void ShowLinkError(StepEnv& env, StepReport& report, const dl::LinkError& error);
void ShowInformation(StepEnv& env, StepReport& report, const std::string& text);

// Waits for the bootloader (WaitForBootloader) and notes the device that answered and the USB
// serial number of its port; then lets env.acceptDevice refuse it. Cancelled when the wait was
// cancelled, Refused when the device was refused, nothing when the step goes on.
std::optional<Outcome> AwaitDevice(StepEnv& env, StepReport& report, platform::Progress& progress);

// Shows `label` with the gauge at 0 and lets pending messages be handled. A phase that writes
// says first, under the label, that the power must stay on until the end (`keepPowerOn`), so that
// on a terminal the line comes before the gauge and not between its first and later states.
void StartGaugePhase(platform::Progress& progress, const char* label, StepEnv& env,
                     bool keepPowerOn = false);

// Ends the part of a step that offers Cancel. False when Cancel has been pressed while it was
// offered: the step ends there, silently, as the user asked. Otherwise Cancel is hidden and the
// result is true; from then on a window's Cancel cannot be pressed, so the step runs to an end the
// user is told of.
bool HideCancelUnlessPressed(platform::Progress& progress);

// numerator / denominator rounded to the nearest whole number, halves to the even neighbour
// (12.5 gives 12, 37.5 gives 38). The denominator must not be 0.
int RoundHalfEven(uint64_t numerator, uint64_t denominator);

}  // namespace boot

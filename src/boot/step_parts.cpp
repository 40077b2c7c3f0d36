/*
 * Shared pieces of a step: the line settings, a scoped open port, the progress window's waiting
 * and gauge phases, a body runner that turns exceptions into an Outcome and a shown message, and
 * half-to-even rounding for the gauge. The body's locals (port, progress window) are destroyed
 * before RunReported shows the error box.
 */
#include "step_parts.h"

#include "boot_texts.h"
#include "commands.h"
#include "usb_serial_at.h"
#include "wait_bootloader.h"

namespace boot {

void SetUpStepLine(dl::TDL_RS& link) {
  link.ByteSize = 8;
  link.Parity = 0;    // none
  link.StopBits = 2;  // two
  link.SetBaudRate(kDeviceBaudRate);
  // The port is left closed here; PortSession opens it and sets the rate again.
  link.SetActive(false);
  link.SetLineMode(dl::kLineModeRs485Echo);
  link.ReplyTimeout = kIdentifyReplyMs;
}

PortSession::PortSession(dl::TDL_RS& link) : link_(link) {
  link_.SetActive(true);
  link_.SetBaudRate(kDeviceBaudRate);
}

PortSession::~PortSession() {
  link_.SetActive(false);
}

std::unique_ptr<platform::Progress> ShowWaitingProgress(platform::UserInterface& ui) {
  std::unique_ptr<platform::Progress> progress = ui.CreateProgress();
  progress->SetCancelVisible(true);
  progress->SetGaugeVisible(false);
  return progress;
}

StepReport RunReported(StepEnv& env, const std::function<Outcome(StepReport&)>& body) {
  StepReport report;
  std::string failure;
  try {
    // A body that returns normally shows nothing here; any box it needed was shown inside it.
    report.outcome = body(report);
    return report;
  } catch (const FileError& e) {
    report.outcome = Outcome::Refused;
    failure = e.what();
  } catch (const dl::LinkError& e) {
    report.outcome = Outcome::Failed;
    report.linkError = e.Kind();
    failure = e.what();
  } catch (const std::exception& e) {
    // Anything else is shown as it is too.
    report.outcome = Outcome::Failed;
    failure = e.what();
  }
  ShowError(env, report, failure);
  return report;
}

void ShowError(StepEnv& env, StepReport& report, const std::string& text) {
  report.message = text;
  platform::ErrorBox(env.ui, text);
}

void ShowLinkError(StepEnv& env, StepReport& report, const dl::LinkError& error) {
  report.linkError = error.Kind();
  ShowError(env, report, error.what());
}

void ShowInformation(StepEnv& env, StepReport& report, const std::string& text) {
  report.message = text;
  platform::InfoBox(env.ui, text);
}

std::optional<Outcome> AwaitDevice(StepEnv& env, StepReport& report, platform::Progress& progress) {
  report.stage = Stage::Wait;
  report.device = WaitForBootloader(env.link, progress, env.messages, env.clock);
  // A cancelled wait yields no device; the stage stays Wait, showing where the step stopped.
  if (!report.device) return Outcome::Cancelled;
  report.stage = Stage::Device;
  report.usbSerial = platform::UsbSerialAt(env.usb, env.link.PortPath(env.link.PortNumber));
  // An empty acceptDevice lets every device through.
  if (env.acceptDevice && !env.acceptDevice(report)) return Outcome::Refused;
  return std::nullopt;
}

void StartGaugePhase(platform::Progress& progress, const char* label, StepEnv& env,
                     bool keepPowerOn) {
  progress.SetLabel(label);
  if (keepPowerOn) progress.SetDetail(texts::kKeepPowerOn);
  progress.SetProgress(0);
  progress.SetGaugeVisible(true);
  env.messages.ProcessMessages();
}

bool HideCancelUnlessPressed(platform::Progress& progress) {
  if (progress.CancelPressed()) return false;
  progress.SetCancelVisible(false);
  return true;
}

int RoundHalfEven(uint64_t numerator, uint64_t denominator) {
  uint64_t quotient = numerator / denominator;
  const uint64_t twiceRemainder = 2 * (numerator % denominator);
  // Worked: 125/10 gives 12 with twice the remainder equal to 10, and 12 is even, so 12; 375/10
  // gives 37, which is odd, so 38.
  if (twiceRemainder > denominator || (twiceRemainder == denominator && quotient % 2 == 1)) {
    ++quotient;
  }
  return static_cast<int>(quotient);
}

}  // namespace boot

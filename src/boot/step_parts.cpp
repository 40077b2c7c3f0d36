#include "step_parts.h"

#include "boot_texts.h"

namespace boot {

PortSession::PortSession(dl::TDL_RS& link) : link_(link) {
  link_.SetActive(true);
  link_.SetBaudRate(kDeviceBaudRate);
}

PortSession::~PortSession() {
  link_.SetActive(false);
}

std::unique_ptr<platform::Progress> ShowWaitingProgress() {
  std::unique_ptr<platform::Progress> progress = platform::CurrentUi().CreateProgress();
  progress->SetCancelVisible(true);
  progress->SetLabel(texts::kReconnectPower);
  progress->SetGaugeVisible(false);
  return progress;
}

void StartGaugePhase(platform::Progress& progress, const char* label, StepEnv& env) {
  progress.SetLabel(label);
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
  if (twiceRemainder > denominator || (twiceRemainder == denominator && quotient % 2 == 1)) {
    ++quotient;
  }
  return static_cast<int>(quotient);
}

}  // namespace boot

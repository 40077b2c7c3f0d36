#include "step_ui.h"

#include <utility>

namespace app {
namespace {

// The window's progress window with the wait's line under the waiting text. The line comes with
// the first pass of the wait that went unanswered (a device that answers at once never shows it),
// is looked at again on each further pass, and goes when the device has answered: the wait says
// its phase itself (WaitUnanswered, WaitAnswered), whatever text is shown.
class WatchedProgress : public platform::Progress {
 public:
  WatchedProgress(std::unique_ptr<platform::Progress> shown, platform::Clock& clock,
                  std::function<std::string(uint32_t)> waitLine, StepUi::WaitState& wait)
      : shown_(std::move(shown)),
        clock_(clock),
        waitLine_(std::move(waitLine)),
        wait_(wait),
        madeAt_(clock.TickMs()) {
    wait_.live = this;
  }
  ~WatchedProgress() override {
    if (wait_.live == this) wait_.live = nullptr;
  }

  void SetLabel(const std::string& text) override { shown_->SetLabel(text); }
  std::string Label() const override { return shown_->Label(); }
  void SetGaugeVisible(bool visible) override { shown_->SetGaugeVisible(visible); }
  void SetCancelVisible(bool visible) override { shown_->SetCancelVisible(visible); }
  void SetProgress(int percent) override { shown_->SetProgress(percent); }
  // The step's own line (the power must stay on while it writes) replaces the wait's.
  void SetDetail(const std::string& text) override {
    waitDetail_.clear();
    shown_->SetDetail(text);
  }
  bool Cancelled() const override { return shown_->Cancelled(); }
  // Each unanswered pass of the wait: the moment to look at the port again.
  void WaitUnanswered(int /*pass*/) override {
    waiting_ = true;
    Look();
  }
  void WaitAnswered() override {
    waiting_ = false;
    Look();
  }
  bool CancelPressed() const override { return shown_->CancelPressed(); }

  void Look() const {
    const std::string line = waiting_ && !wait_.answered && waitLine_
                                 ? waitLine_(static_cast<uint32_t>(clock_.TickMs() - madeAt_))
                                 : std::string();
    // Only the wait's own line is replaced or taken away here: once the step has set a line of
    // its own, there is no wait line left to take away.
    if (line == waitDetail_) return;
    waitDetail_ = line;
    shown_->SetDetail(line);
  }

 private:
  std::unique_ptr<platform::Progress> shown_;
  platform::Clock& clock_;
  const std::function<std::string(uint32_t)> waitLine_;
  StepUi::WaitState& wait_;
  const uint32_t madeAt_;
  bool waiting_ = false;            // the wait has gone unanswered and has not been answered since
  mutable std::string waitDetail_;  // the wait's line, when the one shown is the wait's
};

}  // namespace

StepUi::StepUi(platform::UserInterface& window, platform::Clock& clock,
               std::function<std::string(uint32_t waitedMs)> waitLine)
    : window_(window), clock_(clock), waitLine_(std::move(waitLine)) {}

std::vector<HeldBox> StepUi::TakeHeld() {
  return std::exchange(held_, {});
}

void StepUi::ShowHeld() {
  for (const HeldBox& box : TakeHeld()) {
    if (box.error) {
      window_.ShowError(box.text);
    } else {
      window_.ShowInformation(box.text);
    }
  }
}

void StepUi::ShowError(const std::string& text) {
  held_.push_back({true, text});
}

void StepUi::ShowInformation(const std::string& text) {
  held_.push_back({false, text});
}

int StepUi::AskConfirmation(const std::string& text) {
  ShowHeld();
  return window_.AskConfirmation(text);
}

std::unique_ptr<platform::Progress> StepUi::CreateProgress() {
  return std::make_unique<WatchedProgress>(window_.CreateProgress(), clock_, waitLine_, wait_);
}

void StepUi::DeviceAnswered() {
  wait_.answered = true;
  if (wait_.live) static_cast<const WatchedProgress*>(wait_.live)->Look();
}

std::optional<int> StepUi::ChoosePort(const std::vector<std::string>& entries, int selected) {
  ShowHeld();
  return window_.ChoosePort(entries, selected);
}

std::optional<double> StepUi::ChooseBaudRate(uint32_t current) {
  ShowHeld();
  return window_.ChooseBaudRate(current);
}

std::optional<std::string> StepUi::ChooseFile(platform::FileKind kind) {
  ShowHeld();
  return window_.ChooseFile(kind);
}

}  // namespace app

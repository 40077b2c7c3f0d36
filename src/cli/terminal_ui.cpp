#include "terminal_ui.h"

#include <algorithm>
#include <utility>

#include "cli_texts.h"

namespace cli {

// The progress window as lines: the text is printed when it changes, the gauge while it is shown.
class TerminalProgress : public platform::Progress {
 public:
  explicit TerminalProgress(TerminalUi& ui) : ui_(ui) {}
  ~TerminalProgress() override {
    ui_.EndOpenLine();
    ui_.cancelShown_ = false;
  }

  void SetLabel(const std::string& text) override {
    if (text == label_) return;
    label_ = text;
    ui_.lastLabel_ = text;
    // A new text starts a new phase: its gauge is printed afresh at the next change of the gauge
    // (a step sets the text first, then the gauge to 0).
    printedPercent_.reset();
    if (!text.empty()) {
      // The first text while Cancel is shown is the wait for the device: say how to end it.
      const bool hint = cancelVisible_ && !hintShown_ && ui_.setup_.messagesOnTerminal;
      hintShown_ = hintShown_ || hint;
      ui_.WriteLine(hint ? text + texts::kCtrlCHint : text);
    }
  }
  std::string Label() const override { return label_; }
  void SetGaugeVisible(bool visible) override {
    gaugeVisible_ = visible;
    ShowGauge();
  }
  void SetCancelVisible(bool visible) override {
    cancelVisible_ = visible;
    ui_.cancelShown_ = visible;
  }
  void SetProgress(int percent) override {
    percent_ = std::clamp(percent, 0, 100);
    ShowGauge();
  }
  bool Cancelled() const override { return ui_.setup_.interrupted && ui_.setup_.interrupted(); }

 private:
  void ShowGauge() {
    if (!gaugeVisible_ || printedPercent_ == percent_) return;
    printedPercent_ = percent_;
    ui_.DrawGauge(percent_);
  }

  TerminalUi& ui_;
  std::string label_;
  bool gaugeVisible_ = false;
  bool cancelVisible_ = false;
  bool hintShown_ = false;
  int percent_ = 0;
  std::optional<int> printedPercent_;
};

TerminalUi::TerminalUi(TerminalUiSetup setup) : setup_(std::move(setup)) {}

void TerminalUi::EndOpenLine() {
  if (!lineOpen_) return;
  std::fputc('\n', setup_.messages);
  std::fflush(setup_.messages);
  lineOpen_ = false;
  lastWasGauge_ = true;
}

void TerminalUi::WriteLine(const std::string& text) {
  EndOpenLine();
  std::fputs(text.c_str(), setup_.messages);
  std::fputc('\n', setup_.messages);
  std::fflush(setup_.messages);
  lastWasGauge_ = false;
}

void TerminalUi::DrawGauge(int percent) {
  if (!setup_.messagesOnTerminal) {
    WriteLine(std::to_string(percent) + "%");
    return;
  }
  // "[#####-----] 100%": the bar leaves room for the brackets, a space and the percentage, and
  // stays narrower than the terminal, so that "\r" always returns to the start of the same line.
  const int width = std::clamp(setup_.terminalColumns - 8, 10, 50);
  const int filled = percent * width / 100;
  std::string line = "\r[";
  line.append(static_cast<size_t>(filled), '#');
  line.append(static_cast<size_t>(width - filled), '-');
  line += "] ";
  const std::string number = std::to_string(percent);
  line.append(3 - number.size(), ' ');
  line += number + "%";
  std::fputs(line.c_str(), setup_.messages);
  std::fflush(setup_.messages);
  lineOpen_ = true;
}

void TerminalUi::Say(const std::string& text) {
  WriteLine(text);
}

void TerminalUi::SayAfterInterrupt(const std::string& text) {
  // A gauge line ends behind the echo; any other line leaves the echo at the start of a new one.
  EndOpenLine();
  if (setup_.messagesOnTerminal && !lastWasGauge_) std::fputc('\n', setup_.messages);
  WriteLine(text);
}

void TerminalUi::ShowError(const std::string& text) {
  WriteLine(text);
}

void TerminalUi::ShowInformation(const std::string& text) {
  WriteLine(text);
}

int TerminalUi::AskConfirmation(const std::string& text) {
  if (setup_.assumeYes) {
    WriteLine(text);
    WriteLine(texts::kAnsweredYesByOption);
    lastAnswer_ = true;
    return platform::kAnswerYes;
  }
  EndOpenLine();
  const std::optional<bool> answer = setup_.ask ? setup_.ask(text) : std::nullopt;
  lastAnswer_ = answer.value_or(false);
  return *lastAnswer_ ? platform::kAnswerYes : platform::kAnswerNo;
}

std::unique_ptr<platform::Progress> TerminalUi::CreateProgress() {
  return std::make_unique<TerminalProgress>(*this);
}

std::optional<int> TerminalUi::ChoosePort(const std::vector<std::string>&, int) {
  return std::nullopt;
}

std::optional<double> TerminalUi::ChooseBaudRate(uint32_t) {
  return std::nullopt;
}

std::optional<std::string> TerminalUi::ChooseFile(platform::FileKind) {
  return chosenFile_;
}

}  // namespace cli

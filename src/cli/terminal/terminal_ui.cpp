#include "terminal/terminal_ui.h"

#include <algorithm>
#include <utility>

#include "cli_texts.h"
#include "text_escape.h"

namespace cli {

namespace {

const char* LevelName(TextKind kind) {
  switch (kind) {
    case TextKind::kStep:
      return "step";
    case TextKind::kNote:
      return "note";
    case TextKind::kInfo:
      return "info";
    case TextKind::kError:
      break;
  }
  return "error";
}

std::unique_ptr<StreamConsole> OwnConsole(const TerminalUiSetup& setup) {
  if (setup.console) return nullptr;
  StreamConsoleSetup console;
  console.stream = setup.messages;
  console.onTerminal = setup.messagesOnTerminal;
  console.terminalColumns = setup.terminalColumns;
  console.quiet = setup.quiet;
  return std::make_unique<StreamConsole>(console);
}

}  // namespace

// The progress window as lines: the text is printed when it changes, the gauge while it is shown.
class TerminalProgress : public platform::Progress {
 public:
  explicit TerminalProgress(TerminalUi& ui) : ui_(ui) {}
  ~TerminalProgress() override {
    ui_.console_.EndGauge();
    ui_.cancelShown_ = false;
    ui_.waitPhase_ = false;
  }

  void SetLabel(const std::string& raw) override {
    const std::string text = platform::EscapeControls(raw);
    if (text == label_) return;
    label_ = text;
    ui_.lastLabel_ = text;
    if (waitLabel_.empty()) waitLabel_ = text;
    UpdateWaitPhase();
    // A new text starts a new phase: its gauge is printed afresh at the next change of the gauge
    // (a step sets the text first, then the gauge to 0).
    printedPercent_.reset();
    if (text.empty()) return;
    // The first text while Cancel is shown is the wait for the device: say how to end it.
    const bool hint =
        cancelVisible_ && !hintShown_ && ui_.setup_.messagesOnTerminal && !ui_.setup_.console;
    hintShown_ = hintShown_ || hint;
    const std::string line = hint ? text + texts::kCtrlCHint : text;
    // The wait's text goes once the device has answered: a request to reconnect the power must
    // not stay on the screen while the step writes.
    if (!waitLine_.empty() && !ui_.waitPhase_) {
      ui_.console_.ReplaceLine(waitLine_, line, TextKind::kStep);
      waitLine_.clear();
    } else {
      ui_.console_.Line(line, TextKind::kStep);
      if (ui_.waitPhase_) waitLine_ = line;
    }
    ui_.setup_.json.Emit(Event("step", {{"text", QString::fromStdString(text)}}));
  }
  // A further line is printed as a note of its own; taking it away needs nothing on a terminal.
  void SetDetail(const std::string& text) override {
    if (!text.empty()) ui_.Text(text, TextKind::kNote);
  }
  std::string Label() const override { return label_; }
  void SetGaugeVisible(bool visible) override {
    gaugeVisible_ = visible;
    ShowGauge();
  }
  void SetCancelVisible(bool visible) override {
    cancelVisible_ = visible;
    ui_.cancelShown_ = visible;
    UpdateWaitPhase();
  }
  void SetProgress(int percent) override {
    percent_ = std::clamp(percent, 0, 100);
    ShowGauge();
  }
  bool Cancelled() const override {
    if (CancelPressed()) return true;
    return ui_.waitPhase_ && ui_.waitPass_ && ui_.waitPass_();
  }
  // Ctrl-C alone: once the device has answered, a --wait deadline passing or the port search of
  // the wait's passes must not end the step.
  bool CancelPressed() const override { return ui_.setup_.interrupted && ui_.setup_.interrupted(); }

 private:
  void UpdateWaitPhase() {
    ui_.waitPhase_ = cancelVisible_ && !waitLabel_.empty() && label_ == waitLabel_;
  }
  void ShowGauge() {
    if (!gaugeVisible_ || printedPercent_ == percent_) return;
    printedPercent_ = percent_;
    ui_.Gauge(percent_);
  }

  TerminalUi& ui_;
  std::string label_;
  std::string waitLabel_;
  std::string waitLine_;  // the wait's text as printed, while it may still be replaced
  bool gaugeVisible_ = false;
  bool cancelVisible_ = false;
  bool hintShown_ = false;
  int percent_ = 0;
  std::optional<int> printedPercent_;
};

TerminalUi::TerminalUi(TerminalUiSetup setup)
    : setup_(std::move(setup)),
      ownConsole_(OwnConsole(setup_)),
      console_(setup_.console ? *setup_.console : *ownConsole_) {}

TerminalUi::~TerminalUi() = default;

void TerminalUi::Text(const std::string& raw, TextKind kind) {
  // A message may carry a name from outside (a file or folder named, the port's path, what the
  // device or another program calls itself): none of its control characters reach the terminal.
  const std::string text = platform::EscapeControls(raw);
  if (kind == TextKind::kError) {
    lastError_ = text;
    if (firstError_.empty()) firstError_ = text;
  }
  console_.Line(text, kind);
  setup_.json.Emit(
      Event("message", {{"level", LevelName(kind)}, {"text", QString::fromStdString(text)}}));
}

void TerminalUi::Gauge(int percent) {
  console_.Gauge(percent);
  setup_.json.Emit(Event("progress", {{"percent", percent}}));
}

void TerminalUi::Say(const std::string& text) {
  Text(text, TextKind::kNote);
}

void TerminalUi::SayError(const std::string& text) {
  Text(text, TextKind::kError);
}

void TerminalUi::SayErrorOnce(const std::string& text) {
  if (saidOnce_.insert(text).second) SayError(text);
}

void TerminalUi::SayAfterInterrupt(const std::string& raw) {
  const std::string text = platform::EscapeControls(raw);
  lastError_ = text;
  if (firstError_.empty()) firstError_ = text;
  console_.LineAfterInterrupt(text);
  setup_.json.Emit(Event("message", {{"level", "error"}, {"text", QString::fromStdString(text)}}));
}

void TerminalUi::ShowError(const std::string& text) {
  Text(text, TextKind::kError);
}

void TerminalUi::ShowInformation(const std::string& text) {
  Text(text, TextKind::kInfo);
}

int TerminalUi::AskConfirmation(const std::string& raw) {
  const std::string text = platform::EscapeControls(raw);
  if (setup_.assumeYes) {
    console_.Line(text, TextKind::kNote);
    console_.Line(texts::kAnsweredYesByOption, TextKind::kNote);
    lastAnswer_ = true;
  } else {
    console_.EndGauge();
    const std::optional<bool> answer = setup_.ask ? setup_.ask(text) : std::nullopt;
    lastAnswer_ = answer.value_or(false);
  }
  setup_.json.Emit(Event("question", {{"text", QString::fromStdString(text)},
                                      {"answer", *lastAnswer_ ? "yes" : "no"}}));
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

// The command line names its files as arguments and hands their bytes to the steps itself
// (platform::GivenFileSource); it has no dialog to show.
std::optional<std::string> TerminalUi::ChooseFile(platform::FileKind) {
  return std::nullopt;
}

}  // namespace cli

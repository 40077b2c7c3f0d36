#include "scripted_ui.h"

namespace platform {

void ScriptedProgress::SetLabel(const std::string& text) {
  label = text;
  labels.push_back(text);
}

void ScriptedProgress::SetProgress(int percent) {
  progress.push_back(percent);
}

void ScriptedUi::ShowError(const std::string& text) {
  shown.push_back("error: " + text);
  errors.push_back(text);
}

void ScriptedUi::ShowInformation(const std::string& text) {
  shown.push_back("info: " + text);
}

int ScriptedUi::AskConfirmation(const std::string& text) {
  shown.push_back("confirm: " + text);
  if (confirmations.empty()) return kAnswerNo;
  const int answer = confirmations.front();
  confirmations.pop_front();
  return answer;
}

namespace {

// Tells the UI when its progress window goes, so that liveProgress never dangles.
class TrackedProgress : public ScriptedProgress {
 public:
  explicit TrackedProgress(ScriptedProgress*& live) : live_(live) { live_ = this; }
  ~TrackedProgress() override {
    if (live_ == this) live_ = nullptr;
  }

 private:
  ScriptedProgress*& live_;
};

}  // namespace

std::unique_ptr<Progress> ScriptedUi::CreateProgress() {
  auto progress = std::make_unique<TrackedProgress>(liveProgress);
  ++progressCount;
  if (onProgress) onProgress(*progress);
  return progress;
}

std::optional<int> ScriptedUi::ChoosePort(const std::vector<std::string>& entries, int selected) {
  lastPortEntries = entries;
  lastPortSelected = selected;
  if (portChoices.empty()) return std::nullopt;
  const auto answer = portChoices.front();
  portChoices.pop_front();
  return answer;
}

std::optional<double> ScriptedUi::ChooseBaudRate(uint32_t current) {
  lastBaudShown = current;
  if (baudChoices.empty()) return std::nullopt;
  const auto answer = baudChoices.front();
  baudChoices.pop_front();
  return answer;
}

std::optional<std::string> ScriptedUi::ChooseFile(FileKind) {
  if (fileChoices.empty()) return std::nullopt;
  const auto answer = fileChoices.front();
  fileChoices.pop_front();
  return answer;
}

}  // namespace platform

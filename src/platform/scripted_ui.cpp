/*
 * Plays back scripted answers and records what the program showed. Each question takes the front
 * of its queue, and an empty queue gives No or nothing. Progress windows report to the UI, which
 * counts them, points liveProgress at the current one and keeps a copy when it goes.
 */
#include "scripted_ui.h"

namespace platform {

void ScriptedProgress::SetLabel(const std::string& text) {
  label = text;
  // label holds the latest text for Label(); labels keeps every one.
  labels.push_back(text);
}

void ScriptedProgress::SetDetail(const std::string& text) {
  detail = text;
  details.push_back(text);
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

// Tells the UI when its progress window goes, so that liveProgress never dangles, and leaves a
// copy of what it showed.
class TrackedProgress : public ScriptedProgress {
 public:
  explicit TrackedProgress(ScriptedUi& ui) : ui_(ui) { ui_.liveProgress = this; }
  ~TrackedProgress() override {
    // Cleared only when still this window, so a newer window made meanwhile keeps its pointer.
    if (ui_.liveProgress == this) ui_.liveProgress = nullptr;
    // Copies the ScriptedProgress part, so its texts and values outlive the window.
    ui_.lastProgress = *this;
  }

 private:
  ScriptedUi& ui_;
};

}  // namespace

std::unique_ptr<Progress> ScriptedUi::CreateProgress() {
  auto progress = std::make_unique<TrackedProgress>(*this);
  ++progressCount;
  // Runs after the count rises and before the caller gets the window, so a test can set cancelled
  // up front.
  if (onProgress) onProgress(*progress);
  return progress;
}

std::optional<int> ScriptedUi::ChoosePort(const std::vector<std::string>& entries, int selected) {
  lastPortEntries = entries;
  // Recorded before the queue is checked, so an unanswered dialog is still seen.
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

#pragma once
// A user interface that answers from a script and remembers what it was shown: for tests and for
// unattended runs.

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "user_interface.h"

namespace platform {

class ScriptedProgress : public Progress {
 public:
  void SetLabel(const std::string& text) override;
  std::string Label() const override { return label; }
  void SetGaugeVisible(bool visible) override { gaugeVisible = visible; }
  void SetCancelVisible(bool visible) override { cancelVisible = visible; }
  void SetProgress(int percent) override;
  bool Cancelled() const override { return cancelled; }
  void SetDetail(const std::string& text) override;
  void WaitUnanswered(int pass) override { waitPhases.push_back(pass); }
  void WaitAnswered() override { waitPhases.push_back(0); }

  std::string label;
  std::string detail;
  bool gaugeVisible = true;
  bool cancelVisible = true;
  bool cancelled = false;
  std::vector<std::string> labels;   // every text set, in order
  std::vector<int> progress;         // every gauge value set, in order
  std::vector<std::string> details;  // every further line set, in order
  // The wait's phases as it told them, in order: the number of each unanswered pass, 0 for the
  // answer.
  std::vector<int> waitPhases;
};

class ScriptedUi : public UserInterface {
 public:
  void ShowError(const std::string& text) override;
  void ShowInformation(const std::string& text) override;
  int AskConfirmation(const std::string& text) override;
  std::unique_ptr<Progress> CreateProgress() override;
  std::optional<int> ChoosePort(const std::vector<std::string>& entries, int selected) override;
  std::optional<double> ChooseBaudRate(uint32_t current) override;
  std::optional<std::string> ChooseFile(FileKind kind) override;

  // What the user was shown, as "error: ...", "info: ...", "confirm: ...", in order.
  std::vector<std::string> shown;
  std::vector<std::string> errors;

  // Answers, taken from the front; an empty queue answers No / Cancel.
  std::deque<int> confirmations;
  std::deque<std::optional<int>> portChoices;
  std::deque<std::optional<double>> baudChoices;
  std::deque<std::optional<std::string>> fileChoices;

  // What the last port dialog offered.
  std::vector<std::string> lastPortEntries;
  int lastPortSelected = -2;
  uint32_t lastBaudShown = 0;

  // The progress windows made, alive or not; the last one is the current one.
  int progressCount = 0;
  ScriptedProgress* liveProgress = nullptr;  // null once destroyed
  // A copy of the last progress window as it was when it went: its texts and gauge values.
  ScriptedProgress lastProgress;
  // Called when a progress window is made, so a test can script Cancel.
  std::function<void(ScriptedProgress&)> onProgress;
};

}  // namespace platform

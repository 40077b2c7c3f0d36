#pragma once
// The user interface of the command line: what the steps show goes to the message stream
// (standard error) in the program's own words, the progress window becomes lines of text and a
// gauge, the file dialog returns the file named on the command line and a confirmation is asked
// on the terminal.

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "user_interface.h"

namespace cli {

struct TerminalUiSetup {
  std::FILE* messages = stderr;
  // A terminal gets a gauge drawn in place; anything else gets a "NN%" line per change.
  bool messagesOnTerminal = false;
  // Columns of that terminal, for the width of the gauge.
  int terminalColumns = 80;
  // Every confirmation is answered Yes without asking (--yes).
  bool assumeYes = false;
  // Asks a yes/no question; nothing when there is no terminal to ask on or the question was
  // interrupted or left unanswered.
  std::function<std::optional<bool>(const std::string& question)> ask;
  // True once the user has interrupted the program (Ctrl-C): the progress window's Cancel.
  std::function<bool()> interrupted;
};

class TerminalUi : public platform::UserInterface {
 public:
  explicit TerminalUi(TerminalUiSetup setup);

  // The file that ChooseFile gives, whatever the kind asked for.
  void SetChosenFile(std::string path) { chosenFile_ = std::move(path); }
  // True while a progress window shows its Cancel button.
  bool CancelShown() const { return cancelShown_; }
  // The last text of the last progress window, kept after the window has gone.
  const std::string& LastLabel() const { return lastLabel_; }
  // The answer of the last confirmation: nothing when none was asked.
  std::optional<bool> LastAnswer() const { return lastAnswer_; }

  // A line of the command line's own on the message stream.
  void Say(const std::string& text);
  // The same, after an interrupt: on a terminal it starts below the "^C" that the terminal has
  // echoed at the start of an empty line.
  void SayAfterInterrupt(const std::string& text);

  void ShowError(const std::string& text) override;
  void ShowInformation(const std::string& text) override;
  int AskConfirmation(const std::string& text) override;
  std::unique_ptr<platform::Progress> CreateProgress() override;
  std::optional<int> ChoosePort(const std::vector<std::string>& entries, int selected) override;
  std::optional<double> ChooseBaudRate(uint32_t current) override;
  std::optional<std::string> ChooseFile(platform::FileKind kind) override;

 private:
  friend class TerminalProgress;
  // Ends a gauge line drawn in place, so that the next text starts on a line of its own.
  void EndOpenLine();
  void WriteLine(const std::string& text);
  void DrawGauge(int percent);

  TerminalUiSetup setup_;
  std::optional<std::string> chosenFile_;
  bool cancelShown_ = false;
  bool lineOpen_ = false;
  // The last line written was a gauge, ended when something else came.
  bool lastWasGauge_ = false;
  std::string lastLabel_;
  std::optional<bool> lastAnswer_;
};

}  // namespace cli

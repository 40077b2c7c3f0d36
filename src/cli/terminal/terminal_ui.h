#pragma once
// The user interface of the command line: what the steps show goes to the run's console
// (standard error) in the program's own words and, with --json, to the JSON log; the progress
// window becomes lines of text and a gauge, the file dialog returns the file named on the command
// line and a confirmation is asked on the terminal.

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "terminal/console.h"
#include "terminal/json_log.h"
#include "user_interface.h"

namespace cli {

struct TerminalUiSetup {
  std::FILE* messages = stderr;
  // A terminal gets a gauge drawn in place; anything else gets a "NN%" line per change.
  bool messagesOnTerminal = false;
  // Columns of that terminal, for the width of the gauge.
  int terminalColumns = 80;
  // --quiet: errors only.
  bool quiet = false;
  // Where the messages go instead of `messages` (a port's line in gang mode); not owned.
  Console* console = nullptr;
  // --json: every text, gauge value and answer also as a JSON line.
  JsonLog json;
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
  ~TerminalUi() override;

  // True while a progress window shows its Cancel button.
  bool CancelShown() const { return cancelShown_; }
  // True while a progress window waits for the device: Cancel shown and the window's first text
  // (the waiting text) still on it.
  bool InWaitPhase() const { return waitPhase_; }
  // Called once per pass of a wait for the device, when the step tests its Cancel there: true
  // ends the wait as Cancel would. For --wait, and for following the device to another port.
  void SetWaitPass(std::function<bool()> pass) { waitPass_ = std::move(pass); }
  // The last text of the last progress window, kept after the window has gone.
  const std::string& LastLabel() const { return lastLabel_; }
  // The answer of the last confirmation: nothing when none was asked.
  std::optional<bool> LastAnswer() const { return lastAnswer_; }
  // A field that every --json line carries from now on (see JsonLog::SetField).
  void SetJsonField(const QString& key, const QJsonValue& value) {
    setup_.json.SetField(key, value);
  }
  // The last error line shown: an error box, a failure of the command line's own, an interrupt.
  const std::string& LastError() const { return lastError_; }
  // The first error line shown: what went wrong first, before the lines that say what it left.
  const std::string& FirstError() const { return firstError_; }

  // A line of the command line's own on the console.
  void Say(const std::string& text);
  // A failure of the command line's own: shown also with --quiet.
  void SayError(const std::string& text);
  // The same, unless this text has been said so already in this run.
  void SayErrorOnce(const std::string& text);
  // What an interrupt (Ctrl-C) left unfinished.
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
  void Text(const std::string& text, TextKind kind);
  void Gauge(int percent);

  TerminalUiSetup setup_;
  std::unique_ptr<StreamConsole> ownConsole_;
  Console& console_;
  bool cancelShown_ = false;
  bool waitPhase_ = false;
  std::function<bool()> waitPass_;
  std::string lastLabel_;
  std::optional<bool> lastAnswer_;
  std::string lastError_;
  std::set<std::string> saidOnce_;
  std::string firstError_;
};

}  // namespace cli

#pragma once
// The link and the steps reach the user through platform::CurrentUi(), one interface for the
// whole process. In gang mode each port runs on a thread of its own with a TerminalUi of its own,
// so the command line installs RoutingUi for the process: it hands every call to the interface
// that ThreadUiScope has installed for the calling thread (a silent one, with errors on standard
// error, when none is).

#include "user_interface.h"

namespace cli {

class RoutingUi : public platform::UserInterface {
 public:
  void ShowError(const std::string& text) override;
  void ShowInformation(const std::string& text) override;
  int AskConfirmation(const std::string& text) override;
  std::unique_ptr<platform::Progress> CreateProgress() override;
  std::optional<int> ChoosePort(const std::vector<std::string>& entries, int selected) override;
  std::optional<double> ChooseBaudRate(uint32_t current) override;
  std::optional<std::string> ChooseFile(platform::FileKind kind) override;
  platform::UserFile ReadChosenFile(const std::string& path, uint64_t maxBytes) override;
};

// Installs `ui` for the calling thread, for the lifetime of this object.
class ThreadUiScope {
 public:
  explicit ThreadUiScope(platform::UserInterface& ui);
  ~ThreadUiScope();
  ThreadUiScope(const ThreadUiScope&) = delete;
  ThreadUiScope& operator=(const ThreadUiScope&) = delete;

 private:
  platform::UserInterface* previous_;
};

// A user interface that shows nothing and answers every question No: for the moments when the
// link would speak of things that are no concern of the command line.
class QuietUi : public platform::UserInterface {
 public:
  void ShowError(const std::string&) override {}
  void ShowInformation(const std::string&) override {}
  int AskConfirmation(const std::string&) override { return platform::kAnswerNo; }
  std::unique_ptr<platform::Progress> CreateProgress() override;
  std::optional<int> ChoosePort(const std::vector<std::string>&, int) override { return {}; }
  std::optional<double> ChooseBaudRate(uint32_t) override { return {}; }
  std::optional<std::string> ChooseFile(platform::FileKind) override { return {}; }
};

}  // namespace cli

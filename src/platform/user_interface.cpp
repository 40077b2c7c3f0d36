#include "user_interface.h"

#include <iostream>

namespace platform {
namespace {

class NullProgress : public Progress {
 public:
  void SetLabel(const std::string& text) override { label_ = text; }
  std::string Label() const override { return label_; }
  void SetGaugeVisible(bool) override {}
  void SetCancelVisible(bool) override {}
  void SetProgress(int) override {}
  bool Cancelled() const override { return false; }

 private:
  std::string label_;
};

// Used when a program has installed nothing: it must never hang waiting for an answer.
class SilentUi : public UserInterface {
 public:
  void ShowError(const std::string& text) override { std::cerr << "Error: " << text << '\n'; }
  void ShowInformation(const std::string& text) override { std::cerr << text << '\n'; }
  int AskConfirmation(const std::string&) override { return kAnswerNo; }
  std::unique_ptr<Progress> CreateProgress() override { return std::make_unique<NullProgress>(); }
  std::optional<int> ChoosePort(const std::vector<std::string>&, int) override { return {}; }
  std::optional<double> ChooseBaudRate(uint32_t) override { return {}; }
  std::optional<std::string> ChooseFile(FileKind) override { return {}; }
};

SilentUi silentUi;
UserInterface* installed = nullptr;

}  // namespace

UiScope::UiScope(UserInterface& ui) : previous_(installed) {
  installed = &ui;
}
UiScope::~UiScope() {
  installed = previous_;
}

UserFile UserInterface::ReadChosenFile(const std::string& path, uint64_t maxBytes) {
  return ReadUserFile(path, maxBytes);
}

UserInterface& CurrentUi() {
  return installed ? *installed : silentUi;
}

void ErrorBox(const std::string& text) {
  CurrentUi().ShowError(text);
}
void InfoBox(const std::string& text) {
  CurrentUi().ShowInformation(text);
}
uint16_t ConfirmBox(const std::string& text) {
  return static_cast<uint16_t>(CurrentUi().AskConfirmation(text));
}

}  // namespace platform

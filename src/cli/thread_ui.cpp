/*
 * Routes each user-interface call to the interface installed for the calling thread. ThreadUiScope
 * sets a thread-local pointer and restores the previous one when it ends, so scopes nest.
 * RoutingUi reads that pointer on each call; a thread with no scope gets one shared interface that
 * prints errors to standard error and otherwise acts as QuietUi.
 */
#include "thread_ui.h"

#include <cstdio>

namespace cli {
namespace {

// Null until a scope is opened on this thread; each thread has its own.
thread_local platform::UserInterface* tThreadUi = nullptr;

class NoProgress : public platform::Progress {
 public:
  // The label is kept only so that Label returns it; the other calls do nothing and Cancelled is
  // always false.
  void SetLabel(const std::string& text) override { label_ = text; }
  std::string Label() const override { return label_; }
  void SetGaugeVisible(bool) override {}
  void SetCancelVisible(bool) override {}
  void SetProgress(int) override {}
  bool Cancelled() const override { return false; }

 private:
  std::string label_;
};

// Where calls go on a thread that has installed nothing: errors are not lost.
class FallbackUi : public QuietUi {
 public:
  void ShowError(const std::string& text) override {
    std::fputs((text + "\n").c_str(), stderr);
  }
};

platform::UserInterface& ThreadUi() {
  // A single instance shared by every thread without a scope, built on first use.
  static FallbackUi fallback;
  return tThreadUi ? *tThreadUi : fallback;
}

}  // namespace

std::unique_ptr<platform::Progress> QuietUi::CreateProgress() {
  return std::make_unique<NoProgress>();
}

void RoutingUi::ShowError(const std::string& text) {
  ThreadUi().ShowError(text);
}
void RoutingUi::ShowInformation(const std::string& text) {
  ThreadUi().ShowInformation(text);
}
int RoutingUi::AskConfirmation(const std::string& text) {
  return ThreadUi().AskConfirmation(text);
}
std::unique_ptr<platform::Progress> RoutingUi::CreateProgress() {
  return ThreadUi().CreateProgress();
}
std::optional<int> RoutingUi::ChoosePort(const std::vector<std::string>& entries, int selected) {
  return ThreadUi().ChoosePort(entries, selected);
}
std::optional<double> RoutingUi::ChooseBaudRate(uint32_t current) {
  return ThreadUi().ChooseBaudRate(current);
}
std::optional<std::string> RoutingUi::ChooseFile(platform::FileKind kind) {
  return ThreadUi().ChooseFile(kind);
}
platform::UserFile RoutingUi::ReadChosenFile(const std::string& path, uint64_t maxBytes) {
  return ThreadUi().ReadChosenFile(path, maxBytes);
}

// The previous pointer is kept so that scopes on one thread must end in the reverse order they
// began.
ThreadUiScope::ThreadUiScope(platform::UserInterface& ui) : previous_(tThreadUi) {
  tThreadUi = &ui;
}
ThreadUiScope::~ThreadUiScope() {
  tThreadUi = previous_;
}

}  // namespace cli

#pragma once
// Everything the link and the steps say to the user or ask of him goes through UserInterface, so
// the same code runs in the window, in the terminal and in a test with a scripted user. Each link
// and each step is handed the interface it talks to; there is no process-wide one, so threads that
// serve different ports (gang mode) each speak through their own.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// Answers of ConfirmBox, as the callers test them: only kYes counts as yes.
constexpr int kAnswerYes = 6;
constexpr int kAnswerNo = 7;

// The progress window of a long operation: a text line, a gauge (0 to 100) and a Cancel button.
class Progress {
 public:
  virtual ~Progress() = default;
  virtual void SetLabel(const std::string& text) = 0;
  virtual std::string Label() const = 0;
  virtual void SetGaugeVisible(bool visible) = 0;
  virtual void SetCancelVisible(bool visible) = 0;
  virtual void SetProgress(int percent) = 0;
  // True once Cancel has been pressed; never goes back to false. A front end may also end a wait
  // through it (the command line's --wait deadline), so it may do work of its own.
  virtual bool Cancelled() const = 0;
  // True once the user has pressed Cancel (or Ctrl-C), and nothing else: what counts once the
  // device has answered, when the wait's own checks must no longer end the step.
  virtual bool CancelPressed() const { return Cancelled(); }
  // A further line under the text: what a wait for the device sees of its port, or what the user
  // must not do while the step writes. An empty text takes it away. A front end without room for
  // it ignores it.
  virtual void SetDetail(const std::string& /*text*/) {}
  // The phase of the wait for the bootloader: pass `pass` (from 1) went unanswered, just before
  // the cancel flag is tested; the bootloader has answered. A front end that shows something of
  // its own while the user reconnects the device's power decides from these, never from the
  // text shown. Nothing by default.
  virtual void WaitUnanswered(int /*pass*/) {}
  virtual void WaitAnswered() {}
};

// Which kind of file a step asks the user to choose.
enum class FileKind { Firmware, Settings };

class UserInterface {
 public:
  virtual ~UserInterface() = default;

  // Modal boxes; each returns when the user has closed it. Texts are UTF-8.
  virtual void ShowError(const std::string& text) = 0;
  virtual void ShowInformation(const std::string& text) = 0;
  // Yes gives kAnswerYes, No (or Esc) kAnswerNo; closing another way gives another value.
  virtual int AskConfirmation(const std::string& text) = 0;

  // Creates and shows the progress window of one operation; it goes when the object is destroyed.
  virtual std::unique_ptr<Progress> CreateProgress() = 0;

  // The port-number dialog: `entries` in list order, `selected` the preselected index or -1.
  // Returns the index chosen with OK, or nothing for Cancel (and for OK with no entry selected).
  virtual std::optional<int> ChoosePort(const std::vector<std::string>& entries, int selected) = 0;
  // The baud-rate dialog, started at `current`. Returns the value confirmed with OK, or nothing.
  virtual std::optional<double> ChooseBaudRate(uint32_t current) = 0;

  // An open-file dialog for an existing file of the kind; nothing when cancelled.
  virtual std::optional<std::string> ChooseFile(FileKind kind) = 0;
};

// A progress window that shows nothing and is never cancelled; it keeps its label.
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

// The message boxes, on the interface the caller was handed.
void ErrorBox(UserInterface& ui, const std::string& text);
void InfoBox(UserInterface& ui, const std::string& text);
uint16_t ConfirmBox(UserInterface& ui, const std::string& text);

}  // namespace platform

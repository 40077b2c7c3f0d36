#pragma once
// The user interface one of the window's steps talks to. It passes everything on to the window's
// own interface, with two differences:
//   - the message boxes the step shows are held back and handed to the window when the step has
//     ended, so that the window can show them as one box with what it adds: the verify's result
//     after a restore, the device's state and the trace file after a failure. A question or a
//     file dialog shows the boxes held before it first, so that the order stays.
//   - once the wait for the bootloader has gone unanswered (the progress window is told so by the
//     wait itself, pass by pass), a line under the waiting text says what the wait sees of the
//     port (`waitLine`, given the milliseconds since the window was made); it is looked at again
//     on every pass of the wait and goes when the device has answered.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "clock.h"
#include "user_interface.h"

namespace app {

struct HeldBox {
  bool error = false;  // an error box; else an information box
  std::string text;
};

class StepUi : public platform::UserInterface {
 public:
  StepUi(platform::UserInterface& window, platform::Clock& clock,
         std::function<std::string(uint32_t waitedMs)> waitLine);

  // The boxes held since the last call, in the order they came.
  std::vector<HeldBox> TakeHeld();
  // The device has answered the wait: the line under the waiting text goes (a restore keeps the
  // waiting text while its file is chosen).
  void DeviceAnswered();

  // Whether the device has answered, and the progress window that shows the wait's line.
  struct WaitState {
    bool answered = false;
    const platform::Progress* live = nullptr;
  };

  void ShowError(const std::string& text) override;
  void ShowInformation(const std::string& text) override;
  int AskConfirmation(const std::string& text) override;
  std::unique_ptr<platform::Progress> CreateProgress() override;
  std::optional<int> ChoosePort(const std::vector<std::string>& entries, int selected) override;
  std::optional<double> ChooseBaudRate(uint32_t current) override;
  std::optional<std::string> ChooseFile(platform::FileKind kind) override;

 private:
  // Shows the boxes held so far, each as it was asked for.
  void ShowHeld();

  platform::UserInterface& window_;
  platform::Clock& clock_;
  std::function<std::string(uint32_t)> waitLine_;
  std::vector<HeldBox> held_;
  WaitState wait_;
};

}  // namespace app

#pragma once
// A user interface that hands every call to another one: the base of interfaces that change one
// call of another (note or refuse a file dialog's choice) and leave the rest as it is.

#include "user_interface.h"

namespace platform {

class ForwardingUi : public UserInterface {
 public:
  explicit ForwardingUi(UserInterface& target) : target_(target) {}

  void ShowError(const std::string& text) override { target_.ShowError(text); }
  void ShowInformation(const std::string& text) override { target_.ShowInformation(text); }
  int AskConfirmation(const std::string& text) override { return target_.AskConfirmation(text); }
  std::unique_ptr<Progress> CreateProgress() override { return target_.CreateProgress(); }
  std::optional<int> ChoosePort(const std::vector<std::string>& entries, int selected) override {
    return target_.ChoosePort(entries, selected);
  }
  std::optional<double> ChooseBaudRate(uint32_t current) override {
    return target_.ChooseBaudRate(current);
  }
  std::optional<std::string> ChooseFile(FileKind kind) override { return target_.ChooseFile(kind); }
  // The bytes the target already read for a file it handed out, not a second read of the path.
  UserFile ReadChosenFile(const std::string& path, uint64_t maxBytes) override {
    return target_.ReadChosenFile(path, maxBytes);
  }

 private:
  UserInterface& target_;
};

}  // namespace platform

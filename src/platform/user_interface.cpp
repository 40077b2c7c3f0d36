/*
 * Thin wrappers that show a message box or ask a question through the UserInterface the caller
 * passes in.
 */
#include "user_interface.h"

namespace platform {

void ErrorBox(UserInterface& ui, const std::string& text) {
  ui.ShowError(text);
}
void InfoBox(UserInterface& ui, const std::string& text) {
  ui.ShowInformation(text);
}
uint16_t ConfirmBox(UserInterface& ui, const std::string& text) {
  return static_cast<uint16_t>(ui.AskConfirmation(text));
}

}  // namespace platform

/*
 * Builds plain menu entries in memory; each added entry is owned by its parent's children vector.
 */
#include "menu.h"

namespace platform {

MenuItem* PlainMenuItem::AddChild(const std::string& caption, const std::string& shortcutText,
                                  int context, std::function<void()> handler) {
  auto item = std::make_unique<PlainMenuItem>(caption);
  // "(None)" is stored as an empty shortcut, so both forms read alike.
  item->shortcut = shortcutText == "(None)" ? std::string() : shortcutText;
  item->helpContext = context;
  item->onClick = std::move(handler);
  children.push_back(std::move(item));
  return children.back().get();
}

}  // namespace platform

#pragma once
// A menu entry as the device link sees it: a caption, a shortcut, a help context, a click handler,
// and entries beneath it that belong to it. The window binds these to its own menus; tests use
// PlainMenuItem.

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class MenuItem {
 public:
  virtual ~MenuItem() = default;
  // Creates an entry owned by this one and adds it to this one's items. `shortcut` is a key
  // sequence text such as "Ctrl+P"; "(None)" or an empty text names no shortcut.
  virtual MenuItem* AddChild(const std::string& caption, const std::string& shortcut,
                             int helpContext, std::function<void()> onClick) = 0;
  virtual std::string Caption() const = 0;
};

class PlainMenuItem : public MenuItem {
 public:
  explicit PlainMenuItem(std::string caption = {}) : caption_(std::move(caption)) {}
  MenuItem* AddChild(const std::string& caption, const std::string& shortcut, int helpContext,
                     std::function<void()> onClick) override;
  std::string Caption() const override { return caption_; }

  std::string shortcut;  // empty when none
  int helpContext = 0;
  std::function<void()> onClick;
  std::vector<std::unique_ptr<PlainMenuItem>> children;

 private:
  std::string caption_;
};

}  // namespace platform

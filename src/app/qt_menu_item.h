#pragma once
// QtMenuItem: a platform::MenuItem on Qt menus. A root wraps an existing QMenu; each entry added
// is an action of its parent's menu, and becomes a submenu when entries are added beneath it.
// Every entry is owned by its parent through Qt's parent ownership, so deleting the root menu
// deletes them all.

#include <QObject>
#include <QPointer>
#include <functional>

#include "menu.h"
#include "user_interface.h"

class QAction;
class QMenu;

namespace app {

class QtMenuItem : public QObject, public platform::MenuItem {
 public:
  // A root entry for `menu`; it belongs to `menu` and goes with it. Errors of the entries'
  // handlers are shown on `ui`.
  QtMenuItem(QMenu* menu, platform::UserInterface& ui);

  // `shortcut` is a key sequence text such as "Ctrl+P"; "(None)" or empty names none. A click
  // runs `onClick`; an error that leaves it is shown in an error box.
  MenuItem* AddChild(const std::string& caption, const std::string& shortcut, int helpContext,
                     std::function<void()> onClick) override;
  std::string Caption() const override;

  // The entry's action in its parent's menu (for a root: the menu's own action).
  QAction* Action() const { return action_.data(); }
  // The menu of the entries beneath this one; null while there are none.
  QMenu* Menu() const { return menu_.data(); }
  int HelpContext() const { return helpContext_; }

 private:
  QtMenuItem(QtMenuItem& parent, QAction* action, int helpContext, std::function<void()> onClick);
  // The menu for entries beneath this one, made on first use from the entry's action.
  QMenu* EnsureMenu();

  platform::UserInterface& ui_;
  QPointer<QMenu> parentMenu_;
  QPointer<QAction> action_;
  QPointer<QMenu> menu_;
  int helpContext_ = 0;
  std::function<void()> onClick_;
};

}  // namespace app

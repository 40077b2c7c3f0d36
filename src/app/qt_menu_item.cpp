#include "qt_menu_item.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>

#include "event_guard.h"

namespace app {

QtMenuItem::QtMenuItem(QMenu* menu, platform::UserInterface& ui)
    : QObject(menu), ui_(ui), action_(menu->menuAction()), menu_(menu) {}

QtMenuItem::QtMenuItem(QtMenuItem& parent, QAction* action, int helpContext,
                       std::function<void()> onClick)
    : QObject(&parent),
      ui_(parent.ui_),
      parentMenu_(parent.Menu()),
      action_(action),
      helpContext_(helpContext),
      onClick_(std::move(onClick)) {
  connect(action, &QAction::triggered, this, [this] {
    if (onClick_) RunGuarded(ui_, onClick_);
  });
}

platform::MenuItem* QtMenuItem::AddChild(const std::string& caption, const std::string& shortcut,
                                         int helpContext, std::function<void()> onClick) {
  QMenu* menu = EnsureMenu();
  QAction* action = menu->addAction(QString::fromStdString(caption));
  if (!shortcut.empty() && shortcut != "(None)") {
    action->setShortcut(QKeySequence(QString::fromStdString(shortcut)));
  }
  // Owned by this entry through Qt's parent ownership.
  return new QtMenuItem(*this, action, helpContext, std::move(onClick));
}

std::string QtMenuItem::Caption() const {
  return action_ ? action_->text().toStdString() : std::string();
}

QMenu* QtMenuItem::EnsureMenu() {
  if (menu_ || !parentMenu_ || !action_) return menu_.data();
  // The plain entry gives way to a submenu of the same caption at the same place.
  QAction* plain = action_.data();
  auto* submenu = new QMenu(plain->text(), parentMenu_.data());
  parentMenu_->insertMenu(plain, submenu);
  parentMenu_->removeAction(plain);
  plain->deleteLater();
  menu_ = submenu;
  action_ = submenu->menuAction();
  // A parent entry's own handler runs when its submenu opens.
  connect(submenu, &QMenu::aboutToShow, this, [this] {
    if (onClick_) RunGuarded(ui_, onClick_);
  });
  return submenu;
}

}  // namespace app

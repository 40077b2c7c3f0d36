// Menu entries of the device link on Qt menus.

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QPointer>
#include <stdexcept>

#include "DL_RS232.h"
#include "memory_serial.h"
#include "port_table.h"
#include "qt_menu_item.h"
#include "scripted_ui.h"

namespace apptest {
namespace {

// One row of the shortcut test: the shortcut text passed to AddChild and the key sequence its
// QAction must then carry.
struct ShortcutCase {
  const char* text;
  QKeySequence expected;
};

class MenuShortcut : public ::testing::TestWithParam<ShortcutCase> {};

// "(None)" and the empty string must both give an empty QKeySequence, while "Ctrl+P" is parsed as
// written; the help context 7 passed as the third argument must come back unchanged from
// HelpContext.
TEST_P(MenuShortcut, IsTakenFromItsText) {
  platform::ScriptedUi ui;
  QMenu menu;
  // The root is never deleted here; EntriesGoWithTheirMenu checks that entries beneath it are
  // destroyed along with the QMenu.
  auto* root = new app::QtMenuItem(&menu, ui);
  auto* item = static_cast<app::QtMenuItem*>(root->AddChild("Entry", GetParam().text, 7, {}));
  EXPECT_EQ(item->Action()->shortcut(), GetParam().expected);
  EXPECT_EQ(item->HelpContext(), 7);
}

INSTANTIATE_TEST_SUITE_P(Texts, MenuShortcut,
                         ::testing::Values(ShortcutCase{"(None)", QKeySequence()},
                                           ShortcutCase{"", QKeySequence()},
                                           ShortcutCase{"Ctrl+P", QKeySequence("Ctrl+P")}));

// The throwing handler's message must land in ui.errors instead of escaping from trigger(). The
// good handler runs exactly once, and both leaves stay plain actions, so the menu holds 2.
TEST(QtMenuItem, ClickRunsTheHandlerAndAnErrorIsShown) {
  platform::ScriptedUi ui;
  QMenu menu;
  auto* root = new app::QtMenuItem(&menu, ui);
  int clicks = 0;
  auto* good = static_cast<app::QtMenuItem*>(root->AddChild("Good", "", 0, [&] { ++clicks; }));
  auto* bad = static_cast<app::QtMenuItem*>(
      root->AddChild("Bad", "", 0, [] { throw std::runtime_error("failed"); }));
  good->Action()->trigger();
  bad->Action()->trigger();
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(ui.errors, std::vector<std::string>{"failed"});
  EXPECT_EQ(menu.actions().size(), 2);
  EXPECT_EQ(good->Caption(), "Good");
}

// "Device" already sits between "First" and "Last" when it gets a child. Its action must become a
// submenu at index 1, keeping the order and the caption, not be appended at the end.
TEST(QtMenuItem, EntryWithEntriesBeneathBecomesASubmenuInItsPlace) {
  platform::ScriptedUi ui;
  QMenu menu;
  auto* root = new app::QtMenuItem(&menu, ui);
  root->AddChild("First", "", 0, {});
  auto* middle = static_cast<app::QtMenuItem*>(root->AddChild("Device", "", 0, {}));
  root->AddChild("Last", "", 0, {});
  middle->AddChild("Port", "", 0, {});
  ASSERT_EQ(menu.actions().size(), 3);
  EXPECT_EQ(menu.actions()[1]->text(), "Device");
  ASSERT_NE(menu.actions()[1]->menu(), nullptr);
  EXPECT_EQ(menu.actions()[1]->menu()->actions().front()->text(), "Port");
  EXPECT_EQ(middle->Caption(), "Device");
}

// reset() deletes the QMenu; a QPointer turns null when its QObject is deleted, so both checks
// show that child and grandchild went with it.
TEST(QtMenuItem, EntriesGoWithTheirMenu) {
  platform::ScriptedUi ui;
  auto menu = std::make_unique<QMenu>();
  auto* root = new app::QtMenuItem(menu.get(), ui);
  QPointer<app::QtMenuItem> child =
      static_cast<app::QtMenuItem*>(root->AddChild("Device", "", 0, {}));
  QPointer<app::QtMenuItem> grandChild =
      static_cast<app::QtMenuItem*>(child->AddChild("Port", "", 0, {}));
  menu.reset();
  EXPECT_TRUE(child.isNull());
  EXPECT_TRUE(grandChild.isNull());
}

// Building the link with root as its parent must add one "RS232" submenu holding one port entry
// with no shortcut. Triggering that entry hands the port list to the UI, here only COM1.
TEST(QtMenuItem, LinkAddsItsPortChoiceUnderItsOwnEntry) {
  platform::ScriptedUi ui;
  platform::VirtualClock clock;
  platform::MemorySerialHandle serial(clock);
  // Makes port 1's default path present, so the port list offered later has exactly one line.
  serial.Line(platform::DefaultPortPath(1));
  platform::NoMessageLoop messages;
  platform::CountingPriority priority;
  platform::PortTable ports;
  QMenu menu;
  auto* root = new app::QtMenuItem(&menu, ui);
  dl::TDL_RS link({serial, clock, messages, priority, ports, ui}, root);
  ASSERT_EQ(menu.actions().size(), 1);
  QMenu* device = menu.actions().front()->menu();
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(menu.actions().front()->text().toStdString(), "RS232");
  ASSERT_EQ(device->actions().size(), 1);
  EXPECT_EQ(device->actions().front()->text().toStdString(), "Номер СОМ-порта");
  EXPECT_TRUE(device->actions().front()->shortcut().isEmpty());
  device->actions().front()->trigger();
  EXPECT_EQ(ui.lastPortEntries, std::vector<std::string>{"COM1 (/dev/ttyACM0)"});
}

}  // namespace
}  // namespace apptest

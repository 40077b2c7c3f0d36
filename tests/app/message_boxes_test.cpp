// The message boxes of the real user interface, answered from inside their event loop.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include "modal_driver.h"
#include "qt_user_interface.h"

namespace apptest {
namespace {

// A snapshot of a message box taken inside its event loop, because the box is gone once the call
// that showed it returns. Button texts keep Qt's mnemonic ampersands.
struct Seen {
  std::string title;
  std::string text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  std::vector<std::string> buttons;
  std::string defaultButton;
  std::string escapeButton;
};

// Buttons are read in the box's own order. The default and escape fields stay empty when the box
// has no such button.
Seen Look(QMessageBox* box) {
  Seen seen;
  seen.title = box->windowTitle().toStdString();
  seen.text = box->text().toStdString();
  seen.icon = box->icon();
  for (QAbstractButton* button : box->buttons())
    seen.buttons.push_back(button->text().toStdString());
  if (box->defaultButton()) seen.defaultButton = box->defaultButton()->text().toStdString();
  if (box->escapeButton()) seen.escapeButton = box->escapeButton()->text().toStdString();
  return seen;
}

// Needs an exact match, ampersand included, and returns nullptr otherwise; the Yes and No answers
// dereference the result without a check.
QAbstractButton* ButtonOf(QMessageBox* box, const char* text) {
  for (QAbstractButton* button : box->buttons()) {
    if (button->text() == QString::fromUtf8(text)) return button;
  }
  return nullptr;
}

struct ConfirmCase {
  const char* name;
  std::function<void(QMessageBox*)> answer;
  int expected;
};

class ConfirmAnswer : public ::testing::TestWithParam<ConfirmCase> {};

// WhenModal is armed before ConfirmBox because ConfirmBox blocks in the box's event loop, and the
// answer runs from a timer inside that loop. Esc must act like No (code 7), and Return like Yes
// (code 6).
TEST_P(ConfirmAnswer, GivesTheCodeOfTheButton) {
  app::QtUserInterface ui;
  Seen seen;
  WhenModal<QMessageBox>([&](QMessageBox* box) {
    seen = Look(box);
    GetParam().answer(box);
  });
  EXPECT_EQ(platform::ConfirmBox(ui, "Продолжить?"), GetParam().expected);
  EXPECT_EQ(seen.title, "Confirm");
  EXPECT_EQ(seen.text, "Продолжить?");
  EXPECT_EQ(seen.icon, QMessageBox::Question);
  EXPECT_EQ(seen.buttons, (std::vector<std::string>{"&Yes", "&No"}));
  EXPECT_EQ(seen.defaultButton, "&Yes");
  EXPECT_EQ(seen.escapeButton, "&No");
}

// The fourth argument names each instance after info.param.name, so a failure reads as
// Answers/ConfirmAnswer.Esc rather than a bare index.
INSTANTIATE_TEST_SUITE_P(
    Answers, ConfirmAnswer,
    ::testing::Values(
        ConfirmCase{"Yes", [](QMessageBox* b) { ButtonOf(b, "&Yes")->click(); }, 6},
        ConfirmCase{"No", [](QMessageBox* b) { ButtonOf(b, "&No")->click(); }, 7},
        ConfirmCase{"Esc", [](QMessageBox* b) { QTest::keyClick(b, Qt::Key_Escape); }, 7},
        ConfirmCase{"Enter", [](QMessageBox* b) { QTest::keyClick(b, Qt::Key_Return); }, 6}),
    [](const ::testing::TestParamInfo<ConfirmCase>& info) { return info.param.name; });

struct BoxCase {
  const char* name;
  void (*show)(platform::UserInterface&, const std::string&);
  const char* title;
  QMessageBox::Icon icon;
};

class PlainBox : public ::testing::TestWithParam<BoxCase> {};

// returnedBeforeClose is cleared only inside the callback, so the EXPECT_FALSE fails if show
// returned without a box ever being up. The text with its tags must come back unchanged.
TEST_P(PlainBox, ShowsTitleIconTextAndOneOkButton) {
  app::QtUserInterface ui;
  Seen seen;
  bool returnedBeforeClose = true;
  WhenModal<QMessageBox>([&](QMessageBox* box) {
    seen = Look(box);
    returnedBeforeClose = false;
    box->buttons().front()->click();
  });
  GetParam().show(ui, "Текст <b>сообщения</b>");
  EXPECT_FALSE(returnedBeforeClose);
  EXPECT_EQ(seen.title, GetParam().title);
  EXPECT_EQ(seen.icon, GetParam().icon);
  EXPECT_EQ(seen.text, "Текст <b>сообщения</b>");
  EXPECT_EQ(seen.buttons, std::vector<std::string>{"OK"});
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, PlainBox,
    ::testing::Values(BoxCase{"Error", platform::ErrorBox, "Error", QMessageBox::Critical},
                      BoxCase{"Information", platform::InfoBox, "Information",
                              QMessageBox::Information}),
    [](const ::testing::TestParamInfo<BoxCase>& info) { return info.param.name; });

// format starts as AutoText, so the check fails if the callback never ran; PlainText means the
// tags in a message are shown literally.
TEST(MessageBoxText, IsShownAsPlainText) {
  app::QtUserInterface ui;
  Qt::TextFormat format = Qt::AutoText;
  WhenModal<QMessageBox>([&](QMessageBox* box) {
    format = box->textFormat();
    box->buttons().front()->click();
  });
  platform::ErrorBox(ui, "<i>x</i>");
  EXPECT_EQ(format, Qt::PlainText);
}

}  // namespace
}  // namespace apptest

namespace apptest {
namespace {

// The progress window stays on top; a box of the running step must come above it, not under it.
TEST(MessageBoxParent, DuringAStepTheBoxBelongsToTheProgressWindow) {
  QWidget mainWindow;
  mainWindow.show();
  app::QtUserInterface ui;
  ui.SetMainWindow(&mainWindow);
  QWidget* parentSeen = nullptr;
  {
    // While progress exists, the box's parent must be a stay-on-top widget other than the main
    // window. Leaving the block destroys progress, after which the parent is no longer
    // stay-on-top.
    auto progress = ui.CreateProgress();
    WhenModal<QMessageBox>([&](QMessageBox* box) {
      parentSeen = box->parentWidget();
      box->buttons().front()->click();
    });
    platform::ErrorBox(ui, "x");
    EXPECT_NE(parentSeen, nullptr);
    EXPECT_NE(parentSeen, &mainWindow);
    EXPECT_TRUE(parentSeen->windowFlags() & Qt::WindowStaysOnTopHint);
  }
  WhenModal<QMessageBox>([&](QMessageBox* box) {
    parentSeen = box->parentWidget();
    box->buttons().front()->click();
  });
  platform::InfoBox(ui, "y");  // the step is over: the box goes back to the main window's care
  EXPECT_NE(parentSeen, nullptr);
  EXPECT_FALSE(parentSeen->windowFlags() & Qt::WindowStaysOnTopHint);
}

}  // namespace
}  // namespace apptest

// The progress window: its controls, Cancel by button and by Esc, and the window the steps see.

#include <gtest/gtest.h>

#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include "Progress.h"
#include "progress_adapter.h"

namespace apptest {
namespace {

// The size is fixed at 261 by 113 (minimum equals maximum). The flags keep the window on top and
// leave it without close, minimize, maximize or system-menu buttons.
TEST(ProgressForm, LayoutAndTexts) {
  app::TProgressForm form;
  EXPECT_EQ(form.size(), QSize(261, 113));
  EXPECT_EQ(form.minimumSize(), form.maximumSize());
  EXPECT_EQ(form.windowTitle().toStdString(), "Progress...");
  const Qt::WindowFlags flags = form.windowFlags();
  EXPECT_TRUE(flags & Qt::WindowStaysOnTopHint);
  EXPECT_TRUE(flags & Qt::CustomizeWindowHint);
  EXPECT_FALSE(flags & Qt::WindowCloseButtonHint);
  EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
  EXPECT_FALSE(flags & Qt::WindowSystemMenuHint);

  EXPECT_EQ(form.ProgressLabel->geometry(), QRect(0, 0, 261, 41));
  EXPECT_EQ(form.ProgressLabel->text().toStdString(), "Прогресс");
  EXPECT_EQ(form.ProgressLabel->alignment(), Qt::AlignCenter);
  EXPECT_TRUE(form.ProgressLabel->wordWrap());

  EXPECT_EQ(form.ProgressGauge->geometry(), QRect(21, 48, 220, 25));
  EXPECT_EQ(form.ProgressGauge->minimum(), 0);
  EXPECT_EQ(form.ProgressGauge->maximum(), 100);
  EXPECT_EQ(form.ProgressGauge->value(), 0);
  EXPECT_TRUE(form.ProgressGauge->isTextVisible());
  EXPECT_EQ(form.ProgressGauge->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);

  EXPECT_EQ(form.BitBtn1->geometry(), QRect(75, 80, 111, 25));
  EXPECT_EQ(form.BitBtn1->text().toStdString(), "Cancel");
  EXPECT_FALSE(form.BitBtn1->icon().isNull());
  EXPECT_FALSE(form.Cancelled);
}

// The gauge's own text is its value followed by "%" at each tested point from 0 to 100.
TEST(ProgressForm, GaugeWritesThePercentage) {
  app::TProgressForm form;
  for (int percent : {0, 7, 40, 100}) {
    form.ProgressGauge->setValue(percent);
    EXPECT_EQ(form.ProgressGauge->text(), QString::number(percent) + "%");
  }
}

// One user action on Cancel: a mouse click on the button, or Esc sent to the form.
enum class Press { Click, Esc };

struct CancelCase {
  const char* name;
  std::vector<Press> presses;
};

class ProgressCancel : public ::testing::TestWithParam<CancelCase> {};

// Every press must leave Cancelled true, since a second press never clears it, and no sequence of
// presses may close the window.
TEST_P(ProgressCancel, SetsTheFlagAndKeepsTheWindowOpen) {
  app::TProgressForm form;
  form.show();
  for (Press press : GetParam().presses) {
    if (press == Press::Click) {
      QTest::mouseClick(form.BitBtn1, Qt::LeftButton);
    } else {
      QTest::keyClick(&form, Qt::Key_Escape);
    }
    EXPECT_TRUE(form.Cancelled);
  }
  EXPECT_TRUE(form.isVisible());
}

INSTANTIATE_TEST_SUITE_P(Presses, ProgressCancel,
                         ::testing::Values(CancelCase{"ClickOnce", {Press::Click}},
                                           CancelCase{"ClickTwice", {Press::Click, Press::Click}},
                                           CancelCase{"Esc", {Press::Esc}},
                                           CancelCase{"EscTwice", {Press::Esc, Press::Esc}},
                                           CancelCase{"ClickThenEsc", {Press::Click, Press::Esc}}),
                         [](const ::testing::TestParamInfo<CancelCase>& info) {
                           return info.param.name;
                         });

// Esc counts as Cancel only while the button is visible; with it hidden, Esc leaves Cancelled
// false.
TEST(ProgressForm, EscDoesNothingWhileCancelIsHidden) {
  app::TProgressForm form;
  form.show();
  form.BitBtn1->hide();
  QTest::keyClick(&form, Qt::Key_Escape);
  EXPECT_FALSE(form.Cancelled);
}

// close() returns false when the close is refused, so the window stays up.
TEST(ProgressForm, CannotBeClosedByTheUser) {
  app::TProgressForm form;
  form.show();
  EXPECT_FALSE(form.close());
  EXPECT_TRUE(form.isVisible());
}

// A tolerance of 2 pixels in Manhattan distance allows for rounding when centring the 261-wide
// window on the 500 by 300 one.
TEST(ProgressForm, IsCentredOnTheMainWindow) {
  QWidget main;
  main.setGeometry(40, 30, 500, 300);
  main.show();
  app::TProgressForm form(&main);
  form.show();
  EXPECT_LE((form.frameGeometry().center() - main.frameGeometry().center()).manhattanLength(), 2);
}

// The adapter creates and shows its form. SetProgress(130) is clamped to 100, and the cancel flag
// is read from the form. Leaving the block destroys the window, which the null QPointer shows.
TEST(ProgressAdapter, DrivesTheWindowAndRemovesItAtTheEnd) {
  QPointer<app::TProgressForm> window;
  {
    app::ProgressAdapter progress(nullptr);
    window = &progress.Form();
    EXPECT_TRUE(window->isVisible());
    progress.SetLabel("Ожидание ответа");
    EXPECT_EQ(progress.Label(), "Ожидание ответа");
    EXPECT_EQ(window->ProgressLabel->text().toStdString(), "Ожидание ответа");
    progress.SetProgress(55);
    EXPECT_EQ(window->ProgressGauge->value(), 55);
    progress.SetProgress(130);
    EXPECT_EQ(window->ProgressGauge->value(), 100);
    progress.SetGaugeVisible(false);
    EXPECT_FALSE(window->ProgressGauge->isVisible());
    progress.SetCancelVisible(false);
    EXPECT_FALSE(window->BitBtn1->isVisible());
    progress.SetCancelVisible(true);
    EXPECT_FALSE(progress.Cancelled());
    window->BitBtn1->click();
    EXPECT_TRUE(progress.Cancelled());
  }
  EXPECT_TRUE(window.isNull());
}

struct DetailCase {
  const char* name;
  std::string text;
  // When false the gauge is hidden before SetDetail, so only Cancel has to move.
  bool gauge;  // the gauge shown meanwhile
};

class ProgressDetail : public ::testing::TestWithParam<DetailCase> {};

// The line goes under the text; the gauge (when shown) and Cancel keep their places as long as
// the line leaves room for them, else they move down and the window grows with them. An empty
// line takes it away and the window is as it was.
TEST_P(ProgressDetail, GoesUnderTheTextAndTheWindowGrowsAsFarAsItNeeds) {
  // Worked case: the label spans 0 to 40, so the line starts at 41, at x 6 with width 249 (261
  // minus 6 on each side). The height must be the button's bottom plus 1 plus an 8-pixel margin;
  // with the button at 80 to 104, that gives the base 113.
  const DetailCase& c = GetParam();
  app::TProgressForm form;
  form.show();
  form.ProgressGauge->setVisible(c.gauge);
  form.SetDetail(QString::fromStdString(c.text));

  ASSERT_TRUE(form.ProgressDetail->isVisible());
  const QRect detail = form.ProgressDetail->geometry();
  EXPECT_EQ(detail.top(), form.ProgressLabel->geometry().bottom() + 1);
  EXPECT_EQ(detail.left(), 6);
  EXPECT_EQ(detail.width(), 249);
  EXPECT_GE(detail.height(), form.ProgressDetail->heightForWidth(249));
  // Nothing wider than the line's room: a device path wraps at its slashes.
  EXPECT_LE(form.ProgressDetail->minimumSizeHint().width(), 249);
  const QRect button = form.BitBtn1->geometry();
  EXPECT_GT(button.top(), detail.bottom());
  EXPECT_GE(button.top(), 80);
  if (c.gauge) {
    EXPECT_GT(form.ProgressGauge->geometry().top(), detail.bottom());
    EXPECT_GT(button.top(), form.ProgressGauge->geometry().bottom());
  }
  EXPECT_EQ(form.height(), button.bottom() + 1 + 8);
  EXPECT_EQ(form.width(), 261);
  EXPECT_EQ(form.minimumSize(), form.maximumSize());

  // An empty QString hides the line and restores the original size and the original button and
  // gauge rectangles exactly.
  form.SetDetail(QString());
  EXPECT_FALSE(form.ProgressDetail->isVisible());
  EXPECT_EQ(form.size(), QSize(261, 113));
  EXPECT_EQ(form.BitBtn1->geometry(), QRect(75, 80, 111, 25));
  EXPECT_EQ(form.ProgressGauge->geometry(), QRect(21, 48, 220, 25));
}

// The long-path case checks wrapping, since a path with no spaces must still fit within 249
// pixels.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProgressDetail,
    ::testing::Values(
        DetailCase{"ShortWhileWaiting", "COM1 (/dev/ttyACM0): порт открыт", false},
        DetailCase{"LongPathWhileWaiting",
                   "COM3 (/dev/serial/by-id/usb-Brevoskalder_PIC32_Bootloader_0123456789-if00): "
                   "порт занят другой программой: minicom (pid 4242). Ожидание 125 с.",
                   false},
        DetailCase{"WithTheGauge",
                   "COM1 (/dev/ttyACM0): порт не найден: МК не подключён. Ожидание 3 с.", true}),
    [](const ::testing::TestParamInfo<DetailCase>& info) { return info.param.name; });

// The tags in the line must be shown literally, not rendered.
TEST(ProgressForm, TheLineIsPlainText) {
  app::TProgressForm form;
  form.SetDetail("порт занят другой программой: <b>x</b> (pid 1)");
  EXPECT_EQ(form.ProgressDetail->textFormat(), Qt::PlainText);
}

// The shown text may contain U+200B characters, which are removed before comparing it with the
// text given. SetDetail("") must hide the line and restore the 261 by 113 size.
TEST(ProgressAdapter, SetsAndTakesAwayTheLineUnderTheText) {
  app::ProgressAdapter progress(nullptr);
  app::TProgressForm& window = progress.Form();
  progress.SetGaugeVisible(false);
  progress.SetDetail("COM1 (/dev/ttyACM0): порт открыт, МК не отвечает. Ожидание 0 с.");
  EXPECT_TRUE(window.ProgressDetail->isVisible());
  EXPECT_EQ(window.ProgressDetail->text().remove(QChar(0x200B)).toStdString(),
            "COM1 (/dev/ttyACM0): порт открыт, МК не отвечает. Ожидание 0 с.");
  progress.SetDetail("");
  EXPECT_FALSE(window.ProgressDetail->isVisible());
  EXPECT_EQ(window.size(), QSize(261, 113));
}

}  // namespace
}  // namespace apptest

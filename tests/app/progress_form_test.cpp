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

TEST(ProgressForm, GaugeWritesThePercentage) {
  app::TProgressForm form;
  for (int percent : {0, 7, 40, 100}) {
    form.ProgressGauge->setValue(percent);
    EXPECT_EQ(form.ProgressGauge->text(), QString::number(percent) + "%");
  }
}

enum class Press { Click, Esc };

struct CancelCase {
  const char* name;
  std::vector<Press> presses;
};

class ProgressCancel : public ::testing::TestWithParam<CancelCase> {};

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

TEST(ProgressForm, EscDoesNothingWhileCancelIsHidden) {
  app::TProgressForm form;
  form.show();
  form.BitBtn1->hide();
  QTest::keyClick(&form, Qt::Key_Escape);
  EXPECT_FALSE(form.Cancelled);
}

TEST(ProgressForm, CannotBeClosedByTheUser) {
  app::TProgressForm form;
  form.show();
  EXPECT_FALSE(form.close());
  EXPECT_TRUE(form.isVisible());
}

TEST(ProgressForm, IsCentredOnTheMainWindow) {
  QWidget main;
  main.setGeometry(40, 30, 500, 300);
  main.show();
  app::TProgressForm form(&main);
  form.show();
  EXPECT_LE((form.frameGeometry().center() - main.frameGeometry().center()).manhattanLength(), 2);
}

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

}  // namespace
}  // namespace apptest

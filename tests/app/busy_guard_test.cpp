// One action at a time: while a step runs, the other step buttons and the port button do nothing
// and show as disabled, and closing the window waits for the step to end.

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTimer>
#include <stdexcept>

#include "form_rig.h"
#include "modal_driver.h"

namespace apptest {
namespace {

// A main window whose steps count their runs; step 1 can be given a body of the test's own.
class CountingForm : public app::TMainForm {
 public:
  using TMainForm::TMainForm;
  int getRuns = 0;
  int loadRuns = 0;
  int setRuns = 0;
  std::function<void()> getBody;

 protected:
  void GetParamsStep() override {
    ++getRuns;
    if (getBody) getBody();
  }
  void LoadProgStep() override { ++loadRuns; }
  void SetParamsStep() override { ++setRuns; }
};

class BusyGuard : public ::testing::Test {
 protected:
  void SetUp() override {
    rig.AddPort(1);
    form = &rig.Start<CountingForm>();
  }
  std::vector<QPushButton*> ActionButtons() const {
    return {form->bRS232, form->bGetParams, form->bLoadProg, form->bSetParams};
  }

  FormRig rig;
  CountingForm* form = nullptr;
};

TEST_F(BusyGuard, EachStepButtonRunsItsStepWhenIdle) {
  form->bGetParams->click();
  form->bLoadProg->click();
  form->bSetParams->click();
  EXPECT_EQ(form->getRuns, 1);
  EXPECT_EQ(form->loadRuns, 1);
  EXPECT_EQ(form->setRuns, 1);
}

TEST_F(BusyGuard, ClicksDuringAStepDoNothing) {
  std::vector<bool> enabledDuringStep;
  bool clicksDelivered = false;
  form->getBody = [&] {
    // The user clicks while the step waits for the device and lets events be handled.
    QTimer::singleShot(0, form, [&] {
      form->bLoadProg->click();
      form->bSetParams->click();
      form->bRS232->click();
      form->bGetParams->click();
      clicksDelivered = true;
    });
    ASSERT_TRUE(TurnEventLoopUntil([&] { return clicksDelivered; }));
    // Called directly, as a stray handler would.
    form->bLoadProgClick();
    form->bRS232Click();
    form->bGetParamsClick();
    for (QPushButton* button : ActionButtons()) enabledDuringStep.push_back(button->isEnabled());
    EXPECT_TRUE(form->StepRunning());
  };
  form->bGetParams->click();

  EXPECT_EQ(form->getRuns, 1);
  EXPECT_EQ(form->loadRuns, 0);
  EXPECT_EQ(form->setRuns, 0);
  EXPECT_EQ(rig.ui.lastPortSelected, -2) << "the port dialog was shown during a step";
  EXPECT_EQ(enabledDuringStep, std::vector<bool>(4, false));
  for (QPushButton* button : ActionButtons()) EXPECT_TRUE(button->isEnabled());
  EXPECT_FALSE(form->StepRunning());
}

TEST_F(BusyGuard, ButtonsComeBackAfterAFailedStepAndTheErrorIsShown) {
  form->getBody = [] { throw std::runtime_error("step failed"); };
  form->bGetParams->click();
  EXPECT_EQ(rig.ui.errors, std::vector<std::string>{"step failed"});
  for (QPushButton* button : ActionButtons()) EXPECT_TRUE(button->isEnabled());
  form->bLoadProg->click();
  EXPECT_EQ(form->loadRuns, 1);
}

TEST_F(BusyGuard, CloseDuringAStepWaitsForItsEnd) {
  bool visibleAfterClose = false;
  std::string autoDuringStep;
  form->getBody = [&] {
    form->close();
    visibleAfterClose = form->isVisible();
    autoDuringStep = rig.IniValue("Common", "Auto");
  };
  rig.WriteIni(" \r\n");
  form->bGetParams->click();
  EXPECT_TRUE(visibleAfterClose);
  EXPECT_EQ(autoDuringStep, "<none>") << "the settings were saved during the step";
  ASSERT_TRUE(TurnEventLoopUntil([&] { return !form->isVisible(); }));
  EXPECT_EQ(rig.IniValue("Common", "Auto"), "0");
}

TEST_F(BusyGuard, WindowCloseWithoutAStepIsImmediate) {
  EXPECT_TRUE(form->close());
  EXPECT_FALSE(form->isVisible());
}

}  // namespace
}  // namespace apptest

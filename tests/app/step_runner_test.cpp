// The runner behind "one action at a time".

#include "step_runner.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "scripted_ui.h"

namespace apptest {
namespace {

class StepRunnerTest : public ::testing::Test {
 protected:
  platform::ScriptedUi ui;
  std::vector<bool> busyChanges;
  // The ui and busyChanges members are declared before the runner because members are built in
  // declaration order, and the runner is given ui and a lambda that appends each busy change to
  // busyChanges.
  app::StepRunner runner{ui, [this](bool busy) { busyChanges.push_back(busy); }};
};

TEST_F(StepRunnerTest, RunsTheBodyBetweenBusyAndIdle) {
  bool busyInside = false;
  EXPECT_TRUE(runner.Run([&] { busyInside = runner.Busy(); }));
  EXPECT_TRUE(busyInside);
  EXPECT_FALSE(runner.Busy());
  EXPECT_EQ(busyChanges, (std::vector<bool>{true, false}));
}

// The nested Run is refused: it returns false, its body never runs, and no second busy change is
// reported, so there is only one true/false pair.
TEST_F(StepRunnerTest, RefusesASecondActionWhileOneRuns) {
  int inner = 0;
  bool accepted = true;
  runner.Run([&] { accepted = runner.Run([&] { ++inner; }); });
  EXPECT_FALSE(accepted);
  EXPECT_EQ(inner, 0);
  EXPECT_EQ(busyChanges, (std::vector<bool>{true, false}));
}

// Run still returns true when the body throws; the exception's text is passed to the scripted ui
// as an error, and busy is cleared so the next Run is accepted.
TEST_F(StepRunnerTest, ErrorOfTheBodyIsShownAndTheRunnerIsFreeAgain) {
  EXPECT_TRUE(runner.Run([] { throw std::runtime_error("RS232. failure"); }));
  EXPECT_EQ(ui.errors, std::vector<std::string>{"RS232. failure"});
  EXPECT_FALSE(runner.Busy());
  EXPECT_EQ(busyChanges, (std::vector<bool>{true, false}));
  int runs = 0;
  EXPECT_TRUE(runner.Run([&] { ++runs; }));
  EXPECT_EQ(runs, 1);
}

}  // namespace
}  // namespace apptest

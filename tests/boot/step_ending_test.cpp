// The one vocabulary of how a run ended: the words and exit statuses of the service record's lines
// and of the command line's --json results, for the command line's statuses and the window's
// step outcomes.

#include "step_ending.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct StatusCase {
  int status;
  const char* word;
};

TEST(StepEnding, CommandLineStatusesHaveTheirWords) {
  const StatusCase cases[] = {{0, "done"},         {1, "failed"},        {2, "usage"},
                              {3, "file refused"}, {130, "interrupted"}, {7, "failed"},
                              {-1, "failed"}};
  for (const StatusCase& c : cases) {
    const boot::Ending ending = boot::EndingOfStatus(c.status);
    EXPECT_EQ(std::string(boot::EndingWord(ending)), c.word) << c.status;
    // A status of its own is recorded as the failure it counts as.
    EXPECT_EQ(boot::EndingStatus(ending), c.status == 7 || c.status == -1 ? 1 : c.status);
  }
}

struct OutcomeCase {
  boot::Outcome outcome;
  const char* word;
  int status;
};

TEST(StepEnding, WindowStepsAreRecordedInTheSameWords) {
  const OutcomeCase cases[] = {{boot::Outcome::Done, "done", 0},
                               {boot::Outcome::Failed, "failed", 1},
                               {boot::Outcome::Refused, "file refused", 3},
                               {boot::Outcome::Cancelled, "cancelled", 130},
                               {boot::Outcome::NotStarted, "cancelled", 130}};
  for (const OutcomeCase& c : cases) {
    const boot::Ending ending = boot::WindowEnding(c.outcome);
    EXPECT_EQ(std::string(boot::EndingWord(ending)), c.word) << c.word;
    EXPECT_EQ(boot::EndingStatus(ending), c.status) << c.word;
  }
}

}  // namespace

// The real priority raise around a send: what it changes, and that Restore puts everything back,
// whether this user may raise it (root) or not.

#include "priority.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>

#include <utility>
#include <vector>

namespace {

struct Scheduling {
  int policy = -1;
  int priority = -1;
  int nice = 0;
};

Scheduling Now() {
  Scheduling s;
  sched_param param{};
  pthread_getschedparam(pthread_self(), &s.policy, &param);
  s.priority = param.sched_priority;
  s.nice = getpriority(PRIO_PROCESS, 0);
  return s;
}

TEST(SystemPriority, RaisesRealTimeOrNiceAndRestoresBothOnEverySend) {
  const Scheduling before = Now();
  platform::SystemPriority priority;
  for (int send = 0; send < 3; ++send) {
    priority.Raise();
    const Scheduling raised = Now();
    if (raised.policy == SCHED_RR) {
      // A moderate real-time level, below the kernel's interrupt threads (50), not the highest.
      EXPECT_EQ(raised.priority, 20);
      EXPECT_EQ(raised.nice, before.nice);  // no need for it while the thread runs in real time
    } else {
      EXPECT_EQ(raised.policy, before.policy);
      EXPECT_LE(raised.nice, before.nice);
    }
    priority.Restore();
    const Scheduling after = Now();
    EXPECT_EQ(after.policy, before.policy) << "send " << send;
    EXPECT_EQ(after.priority, before.priority) << "send " << send;
    EXPECT_EQ(after.nice, before.nice) << "send " << send;
  }
  priority.Restore();  // a second Restore changes nothing
  EXPECT_EQ(Now().nice, before.nice);
  EXPECT_EQ(Now().policy, before.policy);
}

// Records the scheduling calls and refuses as many restoring ones (any but the raise to real
// time) as told.
class RefusingPriority : public platform::SystemPriority {
 public:
  explicit RefusingPriority(int refusals) : refusals_(refusals) {}
  std::vector<std::pair<int, int>> calls;  // policy, priority
  std::vector<int> nices;
  std::vector<std::string> reports;

 protected:
  bool SetThreadScheduling(int policy, int priority) override {
    calls.emplace_back(policy, priority);
    if (policy == SCHED_RR || refusals_ == 0) return true;
    --refusals_;
    return false;
  }
  bool SetNice(int value) override {
    nices.push_back(value);
    return true;
  }
  void ReportRestoreFailure(const std::string& text) override { reports.push_back(text); }

 private:
  int refusals_;
};

struct RefusalCase {
  int refusals;
  size_t restoreCalls;  // after the raise
  const char* report;   // "" when nothing is said
  bool realTimeOnTheNextSend;
};

class RefusedRestore : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(RefusedRestore, IsTriedOnceMoreThenTheThreadGoesToNormalSchedulingAndItIsSaid) {
  const Scheduling before = Now();
  ASSERT_NE(before.policy, SCHED_RR);
  RefusingPriority priority(GetParam().refusals);
  priority.Raise();
  ASSERT_EQ(priority.calls.size(), 1u);
  EXPECT_EQ(priority.calls[0], std::make_pair(SCHED_RR, 20));
  priority.Restore();
  ASSERT_EQ(priority.calls.size(), 1 + GetParam().restoreCalls);
  // Back to what it was, or (the last call) to normal time-sharing.
  for (size_t i = 1; i < priority.calls.size(); ++i) {
    EXPECT_EQ(priority.calls[i].first, i + 1 < priority.calls.size() ? before.policy : SCHED_OTHER);
  }
  if (*GetParam().report) {
    EXPECT_EQ(priority.reports, std::vector<std::string>{GetParam().report});
  } else {
    EXPECT_TRUE(priority.reports.empty());
  }

  priority.calls.clear();
  priority.Raise();
  priority.Restore();
  if (GetParam().realTimeOnTheNextSend) {
    ASSERT_FALSE(priority.calls.empty());
    EXPECT_EQ(priority.calls[0].first, SCHED_RR);
    EXPECT_TRUE(priority.nices.empty());
  } else {
    // Real time is not asked for again; the nice value stands in for it.
    EXPECT_TRUE(priority.calls.empty());
    EXPECT_EQ(priority.nices, (std::vector<int>{-20, before.nice}));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedRestore,
    ::testing::Values(
        RefusalCase{0, 1, "", true}, RefusalCase{1, 2, "", true},
        RefusalCase{2, 3,
                    "Не удалось вернуть приоритет потока после передачи; поток переведён в "
                    "обычный режим, приоритет больше не повышается.",
                    false},
        RefusalCase{3, 3,
                    "Не удалось вернуть приоритет потока после передачи: поток остался в режиме "
                    "реального времени.",
                    false}));

}  // namespace

// The real priority raise around a send: what it changes, and that Restore puts everything back,
// whether this user may raise it (root) or not.

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>

#include <gtest/gtest.h>

#include "priority.h"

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
    if (raised.policy == SCHED_FIFO) {
      EXPECT_EQ(raised.priority, sched_get_priority_max(SCHED_FIFO));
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

}  // namespace

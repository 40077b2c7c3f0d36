#include "priority.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>

#include <cerrno>

namespace platform {
namespace {

int HighestRealTimePriority() {
  static const int highest = sched_get_priority_max(SCHED_FIFO);
  return highest;
}

}  // namespace

void SystemPriority::Raise() {
  raisedRealTime_ = false;
  raisedNice_ = false;
  // Real-time scheduling puts the thread before every normal one; its nice value then no longer
  // counts, so it is changed only when real time is refused. A refusal comes from the user's
  // rights, which do not change while the program runs: it is not asked again on every send.
  if (realTimeAllowed_) {
    sched_param param{};
    if (pthread_getschedparam(pthread_self(), &policy_, &param) == 0) {
      schedPriority_ = param.sched_priority;
      sched_param high{};
      high.sched_priority = HighestRealTimePriority();
      raisedRealTime_ = pthread_setschedparam(pthread_self(), SCHED_FIFO, &high) == 0;
    }
    if (raisedRealTime_) return;
    realTimeAllowed_ = false;
  }
  if (niceAllowed_) {
    errno = 0;
    niceValue_ = getpriority(PRIO_PROCESS, 0);
    raisedNice_ = errno == 0 && setpriority(PRIO_PROCESS, 0, -20) == 0;
    niceAllowed_ = raisedNice_;
  }
}

void SystemPriority::Restore() {
  if (raisedRealTime_) {
    sched_param param{};
    param.sched_priority = schedPriority_;
    pthread_setschedparam(pthread_self(), policy_, &param);
  }
  if (raisedNice_) setpriority(PRIO_PROCESS, 0, niceValue_);
  raisedRealTime_ = false;
  raisedNice_ = false;
}

}  // namespace platform

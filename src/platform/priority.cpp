#include "priority.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>

#include <cerrno>

namespace platform {

void SystemPriority::Raise() {
  errno = 0;
  niceValue_ = getpriority(PRIO_PROCESS, 0);
  sched_param param{};
  saved_ = pthread_getschedparam(pthread_self(), &policy_, &param) == 0;
  schedPriority_ = param.sched_priority;
  setpriority(PRIO_PROCESS, 0, -20);
  sched_param high{};
  high.sched_priority = sched_get_priority_max(SCHED_FIFO);
  pthread_setschedparam(pthread_self(), SCHED_FIFO, &high);
}

void SystemPriority::Restore() {
  if (saved_) {
    sched_param param{};
    param.sched_priority = schedPriority_;
    pthread_setschedparam(pthread_self(), policy_, &param);
  }
  setpriority(PRIO_PROCESS, 0, niceValue_);
}

}  // namespace platform

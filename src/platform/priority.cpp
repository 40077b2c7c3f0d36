#include "priority.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

namespace platform {
namespace {

// Round-robin: a thread that inherits the level shares the processor with the sending thread by
// time slices instead of holding it until it blocks.
constexpr int kRealTimePolicy = SCHED_RR;
constexpr int kHighestNice = -20;

int RealTimeLevel() {
  static const int level =
      std::min(SystemPriority::kRealTimeLevel, sched_get_priority_max(kRealTimePolicy));
  return level;
}

constexpr char kRealTimeNotRestored[] =
    "Не удалось вернуть приоритет потока после передачи; поток переведён в обычный режим, "
    "приоритет больше не повышается.";
constexpr char kRealTimeLeft[] =
    "Не удалось вернуть приоритет потока после передачи: поток остался в режиме реального "
    "времени.";
constexpr char kNiceNotRestored[] =
    "Не удалось вернуть приоритет процесса после передачи; приоритет больше не повышается.";

}  // namespace

bool SystemPriority::SetThreadScheduling(int policy, int priority) {
  sched_param param{};
  param.sched_priority = priority;
  return pthread_setschedparam(pthread_self(), policy, &param) == 0;
}

bool SystemPriority::SetNice(int value) {
  return setpriority(PRIO_PROCESS, 0, value) == 0;
}

void SystemPriority::ReportRestoreFailure(const std::string& text) {
  std::fputs((text + "\n").c_str(), stderr);
  std::fflush(stderr);
}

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
      raisedRealTime_ = SetThreadScheduling(kRealTimePolicy, RealTimeLevel());
    }
    if (raisedRealTime_) return;
    realTimeAllowed_ = false;
  }
  if (niceAllowed_) {
    errno = 0;
    niceValue_ = getpriority(PRIO_PROCESS, 0);
    raisedNice_ = errno == 0 && SetNice(kHighestNice);
    niceAllowed_ = raisedNice_;
  }
}

void SystemPriority::Restore() {
  if (raisedRealTime_) {
    raisedRealTime_ = false;
    if (!SetThreadScheduling(policy_, schedPriority_) &&
        !SetThreadScheduling(policy_, schedPriority_)) {
      // Left as it is, the thread would run in real time from now on. Normal time-sharing is the
      // safe state, and a thread may always lower itself to it.
      realTimeAllowed_ = false;
      ReportRestoreFailure(SetThreadScheduling(SCHED_OTHER, 0) ? kRealTimeNotRestored
                                                               : kRealTimeLeft);
    }
  }
  if (raisedNice_) {
    raisedNice_ = false;
    if (!SetNice(niceValue_) && !SetNice(niceValue_)) {
      niceAllowed_ = false;
      ReportRestoreFailure(kNiceNotRestored);
    }
  }
}

}  // namespace platform

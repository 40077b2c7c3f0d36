#include "terminal/interrupt.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <stdexcept>
#include <utility>

#include "signal_wake.h"

namespace cli {
namespace {

// Set by the handler and read by the threads of every port, hence atomic; lock-free, as only
// then may a signal handler touch it.
std::atomic<int> gSignal{0};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler needs a lock-free flag");
int gWakeRead = -1;
std::atomic<int> gWakeWrite{-1};
struct sigaction gPreviousInt {};
struct sigaction gPreviousTerm {};

extern "C" void OnSignal(int signo) {
  int none = 0;
  gSignal.compare_exchange_strong(none, signo);
  platform::WakeDescriptor(gWakeWrite.load());
}

}  // namespace

InterruptHandler::InterruptHandler() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) throw std::runtime_error("pipe2 failed");
  gWakeRead = fds[0];
  gWakeWrite = fds[1];
  gSignal = 0;
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  // SA_RESETHAND: the next signal takes the default action and ends the program at once.
  // SA_RESTART: system calls in Qt and in the link carry on as if nothing had happened.
  action.sa_flags = SA_RESETHAND | SA_RESTART;
  ::sigaction(SIGINT, &action, &gPreviousInt);
  ::sigaction(SIGTERM, &action, &gPreviousTerm);
}

InterruptHandler::~InterruptHandler() {
  ::sigaction(SIGINT, &gPreviousInt, nullptr);
  ::sigaction(SIGTERM, &gPreviousTerm, nullptr);
  // Taken away from the handler before it is closed: a late signal then writes nowhere.
  ::close(gWakeWrite.exchange(-1));
  ::close(gWakeRead);
  gWakeRead = -1;
}

bool InterruptHandler::Received() const {
  return gSignal != 0;
}

int InterruptHandler::Signal() const {
  return gSignal;
}

int InterruptHandler::WakeFd() const {
  return gWakeRead;
}

bool WaitReadableFd(int fd, uint32_t ms) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    pollfd entry{fd, POLLIN, 0};
    const int n = ::poll(&entry, 1, left > 0 ? static_cast<int>(left) : 0);
    if (n > 0) return true;
    if (n == 0 || errno != EINTR) return false;
  }
}

InterruptibleClock::InterruptibleClock(platform::Clock& base, int wakeFd,
                                       std::function<bool()> mayCutShort)
    : base_(base), wakeFd_(wakeFd), mayCutShort_(std::move(mayCutShort)) {}

uint32_t InterruptibleClock::TickMs() {
  return base_.TickMs();
}

void InterruptibleClock::SleepMs(uint32_t ms) {
  if (!mayCutShort_ || !mayCutShort_()) {
    base_.SleepMs(ms);
    return;
  }
  WaitReadableFd(wakeFd_, ms);
}

}  // namespace cli

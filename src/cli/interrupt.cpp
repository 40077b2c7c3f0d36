#include "interrupt.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <stdexcept>
#include <utility>

namespace cli {
namespace {

volatile std::sig_atomic_t gSignal = 0;
int gWakeRead = -1;
int gWakeWrite = -1;
struct sigaction gPreviousInt {};
struct sigaction gPreviousTerm {};

extern "C" void OnSignal(int signo) {
  const int saved = errno;
  if (gSignal == 0) gSignal = signo;
  // write() is safe in a signal handler; the pipe is non-blocking, so a full pipe only drops it.
  const char byte = 1;
  [[maybe_unused]] const ssize_t n = ::write(gWakeWrite, &byte, 1);
  errno = saved;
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
  ::close(gWakeRead);
  ::close(gWakeWrite);
  gWakeRead = gWakeWrite = -1;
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

/*
 * Routes stop signals into a pipe. Install creates a non-blocking, close-on-exec pipe, publishes
 * its write end in a global and points the three handlers at OnSignal, which writes one byte
 * there. The destructor restores the saved handlers before clearing the global, and the UniqueFd
 * members then close both ends.
 */
#include "signal_pipe.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace sim {
namespace {

constexpr int kSignals[3] = {SIGTERM, SIGINT, SIGHUP};

// The write end for the handler; only async-signal-safe calls happen there.
volatile sig_atomic_t gWriteFd = -1;

void OnSignal(int) {
  // errno is restored because the write may change it underneath the code the signal interrupted.
  const int saved = errno;
  const char byte = 1;
  if (gWriteFd >= 0) {
    // The non-blocking write drops the byte when the pipe is full instead of hanging the handler.
    [[maybe_unused]] const ssize_t n = ::write(gWriteFd, &byte, 1);
  }
  errno = saved;
}

}  // namespace

bool SignalPipe::Install(std::string& error) {
  int fds[2];
  if (installed_ || ::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
    error = std::string("pipe: ") + std::strerror(errno);
    return false;
  }
  read_.Reset(fds[0]);
  write_.Reset(fds[1]);
  // Set before the handlers are installed, so an early signal already finds the write end.
  gWriteFd = fds[1];
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  for (int i = 0; i < 3; ++i) ::sigaction(kSignals[i], &action, &previous_[i]);
  installed_ = true;
  return true;
}

SignalPipe::~SignalPipe() {
  if (!installed_) return;
  for (int i = 0; i < 3; ++i) ::sigaction(kSignals[i], &previous_[i], nullptr);
  gWriteFd = -1;
}

}  // namespace sim

/*
 * Turns SIGTERM and SIGINT into a call on the event loop's thread through a socket pair. The
 * handler writes to one end, and a QSocketNotifier on the other end reads one byte and runs
 * onSignal_. The pair sits in a file-scope array that the handler and the object share, so the
 * handler is installed only after the pair and the notifier exist, and it is removed before the
 * ends are closed.
 */
#include "term_signal.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <csignal>

#include "signal_wake.h"

namespace app {
namespace {

// The signal handler may only write to a descriptor; the event loop reads the other end.
int signalPipe[2] = {-1, -1};

extern "C" void OnTermSignal(int) {
  platform::WakeDescriptor(signalPipe[0]);
}

void SetHandler(void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
}

}  // namespace

TermSignalHandler::TermSignalHandler(std::function<void()> onSignal)
    : onSignal_(std::move(onSignal)) {
  // When the pair cannot be made, no handler is installed and both signals keep their default
  // action.
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, signalPipe) != 0) return;
  notifier_ = std::make_unique<QSocketNotifier>(signalPipe[1], QSocketNotifier::Read);
  QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] {
    char byte = 0;
    if (::read(signalPipe[1], &byte, 1) == 1 && onSignal_) onSignal_();
  });
  SetHandler(OnTermSignal);
}

TermSignalHandler::~TermSignalHandler() {
  SetHandler(SIG_DFL);
  notifier_.reset();
  for (int& fd : signalPipe) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
}

}  // namespace app

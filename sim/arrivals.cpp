/*
 * Serves simulated devices one after another on a pseudo-terminal, each with its own serial
 * number, until the count runs out or a stop signal comes. ServeArrivals installs the stop pipe
 * and the SIGUSR1 leave pipe. For each arrival it builds a Device, logs and checks the arrival,
 * and hands both pipes to ServeOnPty. When a session ends with the device gone, the loop drains
 * leave signals, logs the leave and waits before the next arrival. The leave pipe's write end
 * lives in a global, so only one LeaveSignal may be installed at a time.
 */
#include "arrivals.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ostream>

#include "dump.h"
#include "signal_pipe.h"
#include "unique_fd.h"

namespace sim {
namespace {

// The write end for the SIGUSR1 handler; only async-signal-safe calls happen there.
volatile sig_atomic_t gLeaveWriteFd = -1;

void OnLeaveSignal(int) {
  // write may set errno, and the code the signal interrupted may still read it.
  const int saved = errno;
  const char byte = 1;
  // Before Install and after the destructor the descriptor is -1, and the signal does nothing. On
  // a full pipe the byte is dropped, and the unread bytes already wake poll.
  if (gLeaveWriteFd >= 0) {
    [[maybe_unused]] const ssize_t n = ::write(gLeaveWriteFd, &byte, 1);
  }
  errno = saved;
}

// SIGUSR1 as a readable descriptor: the device present leaves. One instance at a time; the
// previous handler comes back when it goes.
class LeaveSignal {
 public:
  LeaveSignal() = default;
  ~LeaveSignal() {
    // The previous handler is restored and the global cleared before the members close the pipe,
    // so a late signal cannot write to a closed or reused descriptor.
    if (!installed_) return;
    ::sigaction(SIGUSR1, &previous_, nullptr);
    gLeaveWriteFd = -1;
  }
  LeaveSignal(const LeaveSignal&) = delete;
  LeaveSignal& operator=(const LeaveSignal&) = delete;

  bool Install(std::string& error) {
    int fds[2];
    // Non-blocking ends keep the handler's write from hanging and let Drain stop once the pipe is
    // empty.
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
      error = std::string("pipe: ") + std::strerror(errno);
      return false;
    }
    read_.Reset(fds[0]);
    write_.Reset(fds[1]);
    // Set before the handler goes in, so the first signal already finds the descriptor.
    gLeaveWriteFd = fds[1];
    struct sigaction action {};
    action.sa_handler = OnLeaveSignal;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGUSR1, &action, &previous_);
    installed_ = true;
    return true;
  }
  int ReadFd() const { return read_.Get(); }
  // Forgets the signals that came: a signal while no device is there, or the one that has just
  // made a device leave, does not make the next one leave.
  void Drain() {
    char buffer[64];
    // Stops when read fails on the empty pipe, or returns 0 once the write end is closed.
    while (::read(read_.Get(), buffer, sizeof buffer) > 0) {
    }
  }

 private:
  UniqueFd read_;
  UniqueFd write_;
  struct sigaction previous_ {};
  bool installed_ = false;
};

// Waits `ms` milliseconds with no device (-1: for good), dropping leave signals. False when a stop
// signal came.
bool Away(int stopFd, LeaveSignal& leave, const MonotonicMs& clock, int64_t ms) {
  // For a negative ms the end is never used, and poll waits with no time-out.
  const uint64_t end = clock.NowUs() + static_cast<uint64_t>(ms < 0 ? 0 : ms) * 1000;
  for (;;) {
    int64_t waitMs = -1;
    if (ms >= 0) {
      const uint64_t now = clock.NowUs();
      if (now >= end) return true;
      // Rounds up, so 1500 µs left waits 2 ms; rounding down could wake before the end and poll
      // with 0 in a busy loop.
      waitMs = static_cast<int64_t>((end - now + 999) / 1000);
    }
    pollfd fds[2] = {{stopFd, POLLIN, 0}, {leave.ReadFd(), POLLIN, 0}};
    const int ready = ::poll(fds, 2, static_cast<int>(waitMs));
    // EINTR, for instance from the leave signal itself, just loops; any other poll error returns
    // false, as a stop does.
    if (ready < 0 && errno != EINTR) return false;
    if (ready > 0 && fds[0].revents != 0) return false;
    // A leave while no device is present is thrown away.
    if (ready > 0 && fds[1].revents != 0) leave.Drain();
  }
}

}  // namespace

std::string ArrivalSerial(const ArrivalOptions& arrivals, uint32_t arrival) {
  char number[16];
  // At least four digits: arrival 7 gives the prefix followed by 0007, and 12345 keeps all five
  // digits.
  std::snprintf(number, sizeof number, "%04u", static_cast<unsigned>(arrival));
  return arrivals.serialPrefix + number;
}

DeviceOptions ArrivalDevice(const ServerOptions& options, uint32_t arrival) {
  DeviceOptions device = options.device;
  const std::set<uint32_t>& faulty = options.arrivals.faultArrivals;
  // An empty fault set keeps the faults on every arrival. Otherwise only the listed arrivals keep
  // them: with {2}, arrivals 1 and 3 run with none.
  if (!faulty.empty() && faulty.count(arrival) == 0) device.faults.clear();
  return device;
}

int ServeArrivals(const ServerOptions& options, const MonotonicMs& clock,
                  const PtyServerConfig& config, const FrameLogSink& log, std::ostream& out,
                  std::ostream& err) {
  std::string error;
  SignalPipe stop;
  LeaveSignal leave;
  // If either pipe cannot be set up, nothing is served and the result is 1.
  if (!stop.Install(error) || !leave.Install(error)) {
    err << "pic32boot-sim: " << error << '\n';
    return 1;
  }
  const ArrivalOptions& arrivals = options.arrivals;
  for (uint32_t n = 1; n <= arrivals.count; ++n) {
    const std::string serial = ArrivalSerial(arrivals, n);
    Device device(ArrivalDevice(options, n));
    if (log) {
      device.SetFrameLog(log);
      log(FrameLogLine(clock.Now(), "EVT", "arrival " + std::to_string(n) + ", serial " + serial));
      std::string failure;
      // With a log, the check runs after each logged event, and a failed check ends the run with
      // 1.
      if (config.check && !config.check(failure)) {
        err << "pic32boot-sim: " << failure << '\n';
        return 1;
      }
    }
    PtyServerConfig session = config;
    session.announce = "serial: " + serial;
    session.stopFd = stop.ReadFd();
    session.leaveFd = leave.ReadFd();
    session.leaveIdleMs = arrivals.leaveIdleMs;
    bool left = false;
    session.left = &left;
    if (!config.dumpDir.empty()) {
      // Each arrival dumps into its own numbered subfolder.
      session.dumpDir = config.dumpDir + "/" + std::to_string(n);
      if (!PrepareDumpDir(session.dumpDir, error)) {
        err << "pic32boot-sim: --dump: " << error << '\n';
        return 1;
      }
    }
    const int status = ServeOnPty(device, clock, session, out, err);
    // A failing session, or one that ended without the device leaving, ends the whole run with its
    // status.
    if (status != 0 || !left) return status;
    // Drops the signal that made this device leave, so it cannot end the next arrival at once.
    leave.Drain();
    if (log) {
      log(FrameLogLine(clock.Now(), "EVT", "left, serial " + serial));
      std::string failure;
      if (config.check && !config.check(failure)) {
        err << "pic32boot-sim: " << failure << '\n';
        return 1;
      }
    }
    // endl flushes, so a reader of `out` sees the leave at once.
    out << "left: " << serial << std::endl;
    // Between arrivals the wait is awayMs. After the last arrival it waits for good, so only a
    // stop or a poll error ends it, with 0.
    if (!Away(stop.ReadFd(), leave, clock, n < arrivals.count ? arrivals.awayMs : -1)) return 0;
  }
  return 0;
}

}  // namespace sim

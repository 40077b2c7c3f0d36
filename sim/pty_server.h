#pragma once
// Serves a Device on a pseudo-terminal (or on an existing serial device): bytes the host writes to
// the slave go to the device with the time they were read, and the device's emissions are written
// to the master when they are due, to the microsecond (a timed line paces single bytes 0.57 ms
// apart at 19200 baud). One thread, one poll loop that sleeps until the next byte, the next due
// emission or a stop signal.

#include <chrono>
#include <functional>
#include <iosfwd>
#include <string>

#include "device.h"

namespace sim {

struct PtyServerConfig {
  std::string linkPath;  // symlink to the slave, made at start and removed at exit; empty: none
  std::string dumpDir;   // stores written here at exit; empty: none
  // Asked after the device has taken in the host's bytes (and so may have written its frame log)
  // and what was due at once has been written to the pty, and once more at the end. When it returns
  // false with `error`, the server stops as after a signal, still writes the dump, and ends with
  // status 1 and the error. Empty: never asked.
  std::function<bool(std::string& error)> check;
  // A device that leaves and comes back (arrivals.h); the defaults serve one device for good.
  // A line printed right after the "pty:" line (the device's serial number); empty: none.
  std::string announce;
  // The stop signals' descriptor (SignalPipe::ReadFd) when the caller has installed them; -1: the
  // server installs its own.
  int stopFd = -1;
  // The device leaves when this descriptor becomes readable (-1: never), or once the host, having
  // written to it, has written nothing for `leaveIdleMs` (0: never). The session then ends as
  // after a stop signal (the dump is written, the link removed, the pty closed), with `*left` set.
  int leaveFd = -1;
  uint32_t leaveIdleMs = 0;
  bool* left = nullptr;
};

// Milliseconds (and microseconds) on the machine's monotonic clock since this object was made.
class MonotonicMs {
 public:
  MonotonicMs();
  uint32_t Now() const;
  uint64_t NowUs() const;

 private:
  std::chrono::steady_clock::time_point start_;
};

// Runs until SIGTERM, SIGINT or SIGHUP. The first line on `out` is "pty: <slave path>", flushed.
// `clock` stamps the device's input. Returns the process exit status: 0 after a clean stop, 1 when
// the pty, the link, the dump or `config.check` failed (the reason goes to `err`).
int ServeOnPty(Device& device, const MonotonicMs& clock, const PtyServerConfig& config,
               std::ostream& out, std::ostream& err);

// The same on an existing serial device `path` (--tty), set raw; the first line on `out` is
// "tty: <path>". The host's opens and closes of its side change nothing. When the line hangs up
// (the host side unplugged) the device loses its power, the hang-up goes into the frame log and
// the line is opened again every 100 ms until it is back; the host's first bytes after that are
// logged as its return. `config.linkPath` is not used.
int ServeOnTty(Device& device, const MonotonicMs& clock, const PtyServerConfig& config,
               const std::string& path, std::ostream& out, std::ostream& err);

}  // namespace sim

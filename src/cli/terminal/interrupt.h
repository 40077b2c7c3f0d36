#pragma once
// Ctrl-C (SIGINT) and SIGTERM for the command line: the first one is remembered and makes a file
// descriptor readable, so that a wait can end at once; the step then stops at its next safe point
// and the port is closed on the way out. A second one ends the program at once (the system's
// default action), for a user who does not want to wait for that point.

#include <cstdint>
#include <functional>

#include "clock.h"

namespace cli {

class InterruptHandler {
 public:
  // Installs the handlers of SIGINT and SIGTERM; only one object may exist at a time.
  InterruptHandler();
  // Puts the previous handlers back.
  ~InterruptHandler();
  InterruptHandler(const InterruptHandler&) = delete;
  InterruptHandler& operator=(const InterruptHandler&) = delete;

  // True once a signal has come; never goes back to false.
  bool Received() const;
  // The signal that came first, 0 when none.
  int Signal() const;
  // Readable from the first signal on; it is never drained.
  int WakeFd() const;
};

// True when `fd` becomes readable within `ms` milliseconds.
bool WaitReadableFd(int fd, uint32_t ms);

// The clock of the command line. Its sleeps are the base clock's, except while `mayCutShort`
// says so (the progress window's Cancel is shown) and the wake descriptor is readable: then a
// sleep ends at once, so that waiting for the bootloader stops as soon as Ctrl-C is pressed. While
// Cancel is hidden every sleep is served in full: the pauses between retries are part of the
// protocol.
class InterruptibleClock : public platform::Clock {
 public:
  InterruptibleClock(platform::Clock& base, int wakeFd, std::function<bool()> mayCutShort);

  uint32_t TickMs() override;
  void SleepMs(uint32_t ms) override;

 private:
  platform::Clock& base_;
  int wakeFd_;
  std::function<bool()> mayCutShort_;
};

}  // namespace cli

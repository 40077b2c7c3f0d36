#pragma once
// --wait SECONDS on the 32-bit millisecond tick: the time gone by is summed in 64 bits, a step
// per look, so a limit of 2^31 ms or more (24.8 days) is not cut short by the tick's wrap, and no
// limit the user can give overflows. The deadline must be looked at more often than every 2^32 ms
// (49.7 days); the wait for the device looks several times a second.

#include <cstdint>

#include "clock.h"

namespace cli {

class WaitDeadline {
 public:
  // `seconds`: finite and not negative (the command line refuses anything else); a limit beyond
  // what 64 bits of milliseconds hold never passes.
  WaitDeadline(platform::Clock& clock, double seconds);

  // True once more than the limit has gone by since construction.
  bool Passed();

 private:
  platform::Clock& clock_;
  uint32_t lastTick_;
  uint64_t elapsedMs_ = 0;
  uint64_t limitMs_;
};

// True when `seconds` can be a --wait: a finite number, 0 or more.
bool ValidWaitSeconds(double seconds);

}  // namespace cli

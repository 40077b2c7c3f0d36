#pragma once
// Time as the link and the steps see it: a 32-bit millisecond tick that wraps, and a sleep.

#include <cstdint>

namespace platform {

class Clock {
 public:
  virtual ~Clock() = default;
  // Milliseconds since an arbitrary start; wraps around after 2^32 ms.
  virtual uint32_t TickMs() = 0;
  virtual void SleepMs(uint32_t ms) = 0;
};

// True when tick `a` lies after tick `b`, across a wrap of the 32-bit counter (they must be less
// than 2^31 ms apart).
inline bool TickAfter(uint32_t a, uint32_t b) {
  return static_cast<int32_t>(a - b) > 0;
}

// The monotonic clock of the machine.
class SteadyClock : public Clock {
 public:
  uint32_t TickMs() override;
  void SleepMs(uint32_t ms) override;
};

// A clock that only moves when told to: sleeps advance it at once, so a test of a 100 ms deadline
// costs no real time and is exact to the millisecond.
class VirtualClock : public Clock {
 public:
  explicit VirtualClock(uint32_t start = 0) : now_(start) {}
  uint32_t TickMs() override { return now_; }
  void SleepMs(uint32_t ms) override { now_ += ms; }
  void Advance(uint32_t ms) { now_ += ms; }
  void Set(uint32_t tick) { now_ = tick; }

 private:
  uint32_t now_;
};

}  // namespace platform

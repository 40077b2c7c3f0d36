#include "run/wait_deadline.h"

#include <cmath>
#include <limits>

namespace cli {
namespace {

uint64_t LimitMs(double seconds) {
  const double ms = std::round(seconds * 1000.0);
  // 2^64 is exact as a double; anything at or above it does not fit.
  constexpr double kBeyond = 18446744073709551616.0;
  if (!(ms < kBeyond)) return std::numeric_limits<uint64_t>::max();
  return ms > 0 ? static_cast<uint64_t>(ms) : 0;
}

}  // namespace

WaitDeadline::WaitDeadline(platform::Clock& clock, double seconds)
    : clock_(clock), lastTick_(clock.TickMs()), limitMs_(LimitMs(seconds)) {}

bool WaitDeadline::Passed() {
  const uint32_t now = clock_.TickMs();
  // Unsigned difference: right across a wrap of the tick.
  elapsedMs_ += static_cast<uint32_t>(now - lastTick_);
  lastTick_ = now;
  return elapsedMs_ > limitMs_;
}

bool ValidWaitSeconds(double seconds) {
  return std::isfinite(seconds) && seconds >= 0;
}

}  // namespace cli

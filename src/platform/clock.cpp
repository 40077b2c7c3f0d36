/*
 * Backs the machine clock with std::chrono's steady clock and a blocking thread sleep.
 */
#include "clock.h"

#include <chrono>
#include <thread>

namespace platform {

uint32_t SteadyClock::TickMs() {
  using namespace std::chrono;
  // The cast keeps only the low 32 bits, so the tick wraps.
  return static_cast<uint32_t>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void SteadyClock::SleepMs(uint32_t ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace platform

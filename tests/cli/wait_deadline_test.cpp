// --wait: which values are a time to wait, and a limit of any size on the wrapping 32-bit tick.

#include "run/wait_deadline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

struct DeadlineCase {
  const char* name;
  uint32_t startTick;
  double seconds;
  uint64_t lastMsInside;  // the time gone by at which the wait still goes on
};

class WaitDeadlineOnTheTick : public ::testing::TestWithParam<DeadlineCase> {};

TEST_P(WaitDeadlineOnTheTick, PassesJustAfterTheLimitAcrossEveryWrapOfTheTick) {
  platform::VirtualClock clock(GetParam().startTick);
  cli::WaitDeadline deadline(clock, GetParam().seconds);
  EXPECT_FALSE(deadline.Passed());
  // Looked at every 2^31 - 1 ms, as long as the limit allows, then up to it exactly.
  constexpr uint64_t kStep = 0x7FFFFFFF;
  uint64_t gone = 0;
  while (GetParam().lastMsInside - gone > kStep) {
    clock.Advance(static_cast<uint32_t>(kStep));
    gone += kStep;
    ASSERT_FALSE(deadline.Passed()) << gone << " ms";
  }
  clock.Advance(static_cast<uint32_t>(GetParam().lastMsInside - gone));
  EXPECT_FALSE(deadline.Passed());
  clock.Advance(1);
  EXPECT_TRUE(deadline.Passed());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WaitDeadlineOnTheTick,
    ::testing::Values(DeadlineCase{"Zero", 5, 0, 0},
                      DeadlineCase{"OneSecondAcrossTheWrap", 0xFFFFFF00u, 1, 1000},
                      DeadlineCase{"RoundedToTheMillisecond", 0, 1.0004, 1000},
                      // 2^31 ms and more: a 32-bit deadline would have passed at once.
                      DeadlineCase{"TwoToThe31Ms", 7, 2147483.648, 2147483648ull},
                      DeadlineCase{"ThirtyDays", 0x80000000u, 30 * 86400.0, 2592000000ull},
                      DeadlineCase{"BeyondTwoToThe32Ms", 1, 5000000, 5000000000ull}),
    [](const ::testing::TestParamInfo<DeadlineCase>& info) { return info.param.name; });

TEST(WaitDeadline, ALimitBeyond64BitsOfMillisecondsNeverPasses) {
  for (const double seconds : {1e17, 1e300, std::numeric_limits<double>::max()}) {
    platform::VirtualClock clock;
    cli::WaitDeadline deadline(clock, seconds);
    for (int look = 0; look < 4; ++look) {
      clock.Advance(0xFFFFFFFFu);
      EXPECT_FALSE(deadline.Passed()) << seconds;
    }
  }
}

struct SecondsCase {
  double seconds;
  bool valid;
};

class WaitSeconds : public ::testing::TestWithParam<SecondsCase> {};

TEST_P(WaitSeconds, OnlyAFiniteNumberNotBelowZeroIsATimeToWait) {
  EXPECT_EQ(cli::ValidWaitSeconds(GetParam().seconds), GetParam().valid) << GetParam().seconds;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WaitSeconds,
    ::testing::Values(SecondsCase{0, true}, SecondsCase{0.5, true}, SecondsCase{1e300, true},
                      SecondsCase{-0.001, false}, SecondsCase{-1, false},
                      SecondsCase{std::numeric_limits<double>::infinity(), false},
                      SecondsCase{-std::numeric_limits<double>::infinity(), false},
                      SecondsCase{std::nan(""), false}));

}  // namespace

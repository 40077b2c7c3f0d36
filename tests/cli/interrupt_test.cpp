// The command line's clock: sleeps cut short by an interrupt only while Cancel is shown.

#include "terminal/interrupt.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "signal_wake.h"

namespace {

// A pipe whose read end stands for the interrupt's wake descriptor.
class Wake {
 public:
  Wake() { EXPECT_EQ(::pipe(fds_), 0); }
  ~Wake() {
    ::close(fds_[0]);
    ::close(fds_[1]);
  }
  Wake(const Wake&) = delete;
  Wake& operator=(const Wake&) = delete;
  int Fd() const { return fds_[0]; }
  void Fire() { EXPECT_EQ(::write(fds_[1], "x", 1), 1); }

 private:
  int fds_[2] = {-1, -1};
};

TEST(InterruptibleClock, WithCancelHiddenEverySleepIsServedInFullEvenAfterAnInterrupt) {
  platform::VirtualClock base(1000);
  Wake wake;
  wake.Fire();
  cli::InterruptibleClock clock(base, wake.Fd(), [] { return false; });
  clock.SleepMs(50);
  EXPECT_EQ(clock.TickMs(), 1050u);
}

TEST(InterruptibleClock, WithCancelShownAnInterruptEndsTheSleepAtOnce) {
  platform::VirtualClock base(1000);
  Wake wake;
  bool cancelShown = true;
  cli::InterruptibleClock clock(base, wake.Fd(), [&cancelShown] { return cancelShown; });
  wake.Fire();
  // 24 hours: the test would hang if the sleep were not cut short.
  clock.SleepMs(86400000);
  EXPECT_EQ(clock.TickMs(), 1000u);
  cancelShown = false;
  clock.SleepMs(300);
  EXPECT_EQ(clock.TickMs(), 1300u);
}

TEST(InterruptHandler, FirstSigintIsKeptAndWakesTheDescriptor) {
  const cli::InterruptHandler handler;
  EXPECT_FALSE(handler.Received());
  EXPECT_FALSE(cli::WaitReadableFd(handler.WakeFd(), 0));
  ASSERT_EQ(::raise(SIGINT), 0);
  EXPECT_TRUE(handler.Received());
  EXPECT_EQ(handler.Signal(), SIGINT);
  EXPECT_TRUE(cli::WaitReadableFd(handler.WakeFd(), 0));
}

enum class WakeEnd { kOpen, kFull, kClosed };

class SignalWake : public ::testing::TestWithParam<WakeEnd> {};

TEST_P(SignalWake, WritesOneByteWhereItCanAndKeepsErrnoEitherWay) {
  int fds[2];
  ASSERT_EQ(::pipe2(fds, O_NONBLOCK), 0);
  if (GetParam() == WakeEnd::kFull) {
    const char block[4096] = {};
    while (::write(fds[1], block, sizeof block) > 0) {
    }
    ASSERT_EQ(errno, EAGAIN);
  }
  // A descriptor already closed: write() fails with EBADF.
  const int writeEnd = GetParam() == WakeEnd::kClosed ? -1 : fds[1];

  // The code a signal interrupts may be about to read errno.
  errno = EDOM;
  platform::WakeDescriptor(writeEnd);
  EXPECT_EQ(errno, EDOM);

  if (GetParam() == WakeEnd::kOpen) {
    char byte = 0;
    EXPECT_EQ(::read(fds[0], &byte, 1), 1);
    EXPECT_EQ(byte, 1);
  }
  ::close(fds[0]);
  ::close(fds[1]);
}

INSTANTIATE_TEST_SUITE_P(Cases, SignalWake,
                         ::testing::Values(WakeEnd::kOpen, WakeEnd::kFull, WakeEnd::kClosed));

}  // namespace

// The real QSerialPort handle on a pseudo-terminal.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <memory>

#include "pty_fixture.h"
#include "qt_serial_handle.h"

namespace {

TEST(QtSerialHandle, OpensAPseudoTerminalExclusivelyAndMovesBytesBothWays) {
  Pty pty;
  ASSERT_FALSE(pty.SlavePath().empty());
  platform::QtSerialHandle first, second;
  EXPECT_TRUE(first.Probe(pty.SlavePath()));
  ASSERT_TRUE(second.Open(pty.SlavePath()));  // the probe left the port free
  second.Close();
  ASSERT_TRUE(first.Open(pty.SlavePath()));
  EXPECT_FALSE(first.Probe(pty.SlavePath()));  // our own open port is not free either
  EXPECT_FALSE(second.Probe(pty.SlavePath()));
  EXPECT_FALSE(second.Open(pty.SlavePath()));

  platform::LineSettings s;
  ASSERT_TRUE(first.GetLineSettings(s));
  s.baudRate = 19200;
  s.stopBits = 2;
  EXPECT_TRUE(first.SetLineSettings(s));
  ASSERT_TRUE(first.GetLineSettings(s));
  EXPECT_EQ(s.baudRate, 19200u);
  EXPECT_EQ(s.stopBits, 2);
  // A pseudo-terminal has no modem lines; the calls fail quietly and the port stays usable.
  first.SetDtr(true);
  first.SetRts(true);

  const std::vector<uint8_t> request{0x06, 0xFC, 0x01, 0x00, 0x01, 0xFC};
  EXPECT_EQ(first.Write(request.data(), 6), 6);
  EXPECT_EQ(pty.Receive(1000), request);

  uint8_t buf[16];
  EXPECT_EQ(first.Read(buf, 16), 0);  // nothing has come: returns at once
  EXPECT_FALSE(first.WaitReadable(5));
  pty.Send({0x11, 0x22, 0x33});
  ASSERT_TRUE(first.WaitReadable(1000));
  int got = 0;
  while (got < 3 && first.WaitReadable(1000)) got += first.Read(buf + got, 1);
  EXPECT_EQ(got, 3);
  EXPECT_EQ(buf[2], 0x33);

  pty.Send({0x44});
  ASSERT_TRUE(first.WaitReadable(1000));
  EXPECT_TRUE(first.PurgeInput());
  EXPECT_EQ(first.Read(buf, 16), 0);

  first.Close();
  EXPECT_FALSE(first.IsOpen());
  EXPECT_EQ(first.Read(buf, 1), 0);
  EXPECT_TRUE(second.Open(pty.SlavePath()));
}

// A wait on a port that cannot bring a byte still takes its time, so polling loops do not spin
// while the device is unplugged or the port closed.
TEST(QtSerialHandle, WaitingOnAClosedOrDeadPortTakesItsTime) {
  platform::QtSerialHandle handle;
  QElapsedTimer timer;
  timer.start();
  EXPECT_FALSE(handle.WaitReadable(30));
  EXPECT_GE(timer.elapsed(), 29);

  auto pty = std::make_unique<Pty>();
  ASSERT_TRUE(handle.Open(pty->SlavePath()));
  pty.reset();  // the device end goes away, as a USB port does at power-off
  timer.restart();
  EXPECT_FALSE(handle.WaitReadable(30));
  EXPECT_GE(timer.elapsed(), 29);
}

TEST(QtSerialHandle, MissingDevicesAreNeitherFreeNorOpenable) {
  platform::QtSerialHandle handle;
  EXPECT_FALSE(handle.Probe("/dev/does-not-exist"));
  EXPECT_FALSE(handle.Open("/dev/does-not-exist"));
  EXPECT_FALSE(handle.Probe("/etc/hostname"));  // a plain file is no serial port
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

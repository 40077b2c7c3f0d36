// The real QSerialPort handle on a pseudo-terminal.

#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <memory>
#include <string>
#include <vector>

#include "pty_fixture.h"
#include "qt_serial_handle.h"
#include "temp_dir.h"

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

// A frame as long as a chunk request's echo, both ways: a read takes what has arrived, up to its
// size, in order; a write hands over all of a 256-byte request.
TEST(QtSerialHandle, LongFramesMoveWholeAndInOrder) {
  Pty pty;
  platform::QtSerialHandle port;
  ASSERT_TRUE(port.Open(pty.SlavePath()));
  std::vector<uint8_t> frame(135);
  for (size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<uint8_t>(i * 7 + 1);
  pty.Send(frame);
  std::vector<uint8_t> got;
  uint8_t buf[256];
  while (got.size() < frame.size() && port.WaitReadable(1000)) {
    const int n = port.Read(buf, static_cast<int>(frame.size() - got.size()));
    ASSERT_GE(n, 0);
    got.insert(got.end(), buf, buf + n);
  }
  EXPECT_EQ(got, frame);
  EXPECT_EQ(port.Read(buf, 256), 0);

  std::vector<uint8_t> request(256);
  for (size_t i = 0; i < request.size(); ++i) request[i] = static_cast<uint8_t>(255 - i);
  EXPECT_EQ(port.Write(request.data(), 256), 256);
  std::vector<uint8_t> sent;
  while (sent.size() < request.size()) {
    const std::vector<uint8_t> part = pty.Receive(1000);
    if (part.empty()) break;
    sent.insert(sent.end(), part.begin(), part.end());
  }
  EXPECT_EQ(sent, request);
}

// An echo and its reply that arrive together are read frame by frame as the link asks for them:
// a read never hands out more than asked, the bytes left over come next, in order, and count as
// readable; a purge discards them with the rest.
TEST(QtSerialHandle, BytesReadAheadComeNextAndGoWithAPurge) {
  Pty pty;
  platform::QtSerialHandle port;
  ASSERT_TRUE(port.Open(pty.SlavePath()));
  const std::vector<uint8_t> echo{0x06, 0xFC, 0x01, 0x00, 0x01, 0xFC};
  const std::vector<uint8_t> reply{0x07, 0xFC, 0x01, 0x00, 0x01, 0x05, 0xFC};
  std::vector<uint8_t> both = echo;
  both.insert(both.end(), reply.begin(), reply.end());
  pty.Send(both);
  ASSERT_TRUE(port.WaitReadable(1000));
  // Reads as the link makes them: the length byte, then the frame's rest.
  const auto frame = [&port]() {
    std::vector<uint8_t> got(1);
    if (port.Read(got.data(), 1) != 1) return std::vector<uint8_t>{};
    got.resize(got[0]);
    for (size_t have = 1; have < got.size() && port.WaitReadable(1000);) {
      have +=
          static_cast<size_t>(port.Read(got.data() + have, static_cast<int>(got.size() - have)));
    }
    return got;
  };
  EXPECT_EQ(frame(), echo);
  EXPECT_TRUE(port.WaitReadable(0));
  EXPECT_EQ(frame(), reply);
  uint8_t buf[16];
  EXPECT_EQ(port.Read(buf, 16), 0);

  pty.Send(both);
  ASSERT_TRUE(port.WaitReadable(1000));
  EXPECT_EQ(frame(), echo);
  EXPECT_TRUE(port.PurgeInput());
  EXPECT_FALSE(port.WaitReadable(5));
  EXPECT_EQ(port.Read(buf, 16), 0);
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
}

// Every open of a file in the folder (or of the folder) shows as an IN_OPEN event of inotify,
// queued by the open call itself, so it is there to read as soon as Probe has returned.
class OpenWatch {
 public:
  explicit OpenWatch(const QString& folder) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (fd_ >= 0) inotify_add_watch(fd_, folder.toLocal8Bit().constData(), IN_OPEN | IN_CREATE);
  }
  ~OpenWatch() {
    if (fd_ >= 0) close(fd_);
  }
  OpenWatch(const OpenWatch&) = delete;
  OpenWatch& operator=(const OpenWatch&) = delete;

  bool Ready() const { return fd_ >= 0; }
  // The names of the files opened or created since the last call.
  std::vector<std::string> Seen() {
    std::vector<std::string> names;
    alignas(inotify_event) char buf[4096];
    ssize_t n;
    while ((n = read(fd_, buf, sizeof buf)) > 0) {
      for (ssize_t at = 0; at < n;) {
        const auto* e = reinterpret_cast<const inotify_event*>(buf + at);
        names.emplace_back(e->len > 0 ? e->name : ".");
        at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
      }
    }
    return names;
  }

 private:
  int fd_;
};

TEST(QtSerialHandle, ProbeOpensNeitherAMissingPathNorAPlainFileNorAFolder) {
  TempDir dir;
  const std::string file = dir.QtFile("ttyACM0").toStdString();
  ASSERT_TRUE(QFile(dir.QtFile("ttyACM0")).open(QIODevice::WriteOnly));
  ASSERT_TRUE(QDir(dir.QtPath()).mkdir("ttyUSB0"));
  OpenWatch watch(dir.QtPath());
  ASSERT_TRUE(watch.Ready());

  platform::QtSerialHandle handle;
  EXPECT_FALSE(handle.Probe(file));
  EXPECT_FALSE(handle.Probe(dir.QtFile("ttyUSB0").toStdString()));
  EXPECT_FALSE(handle.Probe(dir.QtFile("ttyS0").toStdString()));
  EXPECT_EQ(watch.Seen(), std::vector<std::string>{});

  // The watch does see an open: the check above is not blind.
  ASSERT_TRUE(QFile(dir.QtFile("ttyACM0")).open(QIODevice::ReadOnly));
  EXPECT_EQ(watch.Seen(), std::vector<std::string>{"ttyACM0"});
}

TEST(QtSerialHandle, ACharacterDeviceThatIsNoSerialPortIsNotFree) {
  platform::QtSerialHandle handle;
  EXPECT_FALSE(handle.Probe("/dev/null"));
  EXPECT_FALSE(handle.Probe("/dev/zero"));
}

// Nothing that is no serial line is opened for writing: not even looked into, when the name says
// what it is; /dev/console, /dev/null and the like are refused on their device numbers.
TEST(QtSerialHandle, OpenTakesNothingButASerialLine) {
  TempDir dir;
  ASSERT_TRUE(QFile(dir.QtFile("file")).open(QIODevice::WriteOnly));
  ASSERT_TRUE(QDir(dir.QtPath()).mkdir("folder"));
  ASSERT_EQ(::mkfifo(dir.QtFile("fifo").toLocal8Bit().constData(), 0600), 0);
  ASSERT_EQ(::symlink("file", dir.QtFile("link").toLocal8Bit().constData()), 0);
  OpenWatch watch(dir.QtPath());
  ASSERT_TRUE(watch.Ready());

  platform::QtSerialHandle handle;
  for (const char* name : {"file", "folder", "fifo", "link"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(handle.Open(dir.QtFile(name).toStdString()));
    EXPECT_FALSE(handle.IsOpen());
  }
  EXPECT_EQ(watch.Seen(), std::vector<std::string>{});
  for (const char* device : {"/dev/null", "/dev/zero", "/dev/tty", "/dev/ptmx"}) {
    SCOPED_TRACE(device);
    EXPECT_FALSE(handle.Open(device));
  }
}

// A program that opens the port without taking its lock (a terminal program, `exec 3<>PORT` in a
// script) holds it all the same: the port is neither free nor opened until it lets go; also when
// it comes between two opens of the same handle (which looks through /proc again only when the
// kernel has reported an open of the node by someone else since).
TEST(QtSerialHandle, APortAnotherProgramHasOpenWithoutALockIsNotTaken) {
  // The master not inherited by the other program: a holder of the master is the device's end.
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  const std::string slave = ::ptsname(master);
  const auto hold = [&slave](QProcess& other) {
    other.setProgram("/bin/sh");
    // The shell opens the port and says so; then it waits on its standard input.
    other.setArguments(
        {"-c", "exec 3<>\"$0\"; echo open; exec cat >/dev/null", QString::fromStdString(slave)});
    other.start();
    return other.waitForStarted(5000) && other.waitForReadyRead(5000) &&
           other.readAllStandardOutput() == "open\n";
  };
  const auto letGo = [](QProcess& other) {
    other.closeWriteChannel();
    return other.waitForFinished(5000);
  };

  platform::QtSerialHandle handle;
  // First with nothing known of the port; then after the handle has opened and closed it, when
  // the kernel's report of the other program's open is what sends it back to the look.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    QProcess other;
    ASSERT_TRUE(hold(other));
    EXPECT_FALSE(handle.Probe(slave));
    EXPECT_FALSE(handle.Open(slave));
    EXPECT_FALSE(handle.Open(slave));
    ASSERT_TRUE(letGo(other));
    EXPECT_TRUE(handle.Probe(slave));
    EXPECT_TRUE(handle.Open(slave));
    handle.Close();
    EXPECT_TRUE(handle.Open(slave));
    handle.Close();
  }
  ::close(master);
}

// The simulator's port and a /dev/serial/by-id binding are symlinks to the device node.
TEST(QtSerialHandle, APseudoTerminalBehindASymlinkProbesFreeUntilTaken) {
  Pty pty;
  ASSERT_FALSE(pty.SlavePath().empty());
  TempDir dir;
  const std::string link = dir.QtFile("device").toStdString();
  ASSERT_EQ(symlink(pty.SlavePath().c_str(), link.c_str()), 0);

  platform::QtSerialHandle prober, holder;
  EXPECT_TRUE(prober.Probe(link));
  ASSERT_TRUE(holder.Open(pty.SlavePath()));
  EXPECT_FALSE(prober.Probe(link));
  holder.Close();
  EXPECT_TRUE(prober.Probe(link));
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

#include "qt_serial_handle.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QThread>
#include <algorithm>
#include <cerrno>
#include <string>

#include "port_openers.h"
#include "serial_port_node.h"

namespace platform {
namespace {

// Upper bound for pushing one request out of the port; a request is at most 256 bytes.
constexpr int kWriteDrainMs = 2000;

QSerialPort::Parity ToQt(uint8_t parity) {
  switch (parity) {
    case 1:
      return QSerialPort::OddParity;
    case 2:
      return QSerialPort::EvenParity;
    case 3:
      return QSerialPort::MarkParity;
    case 4:
      return QSerialPort::SpaceParity;
    default:
      return QSerialPort::NoParity;
  }
}

uint8_t FromQt(QSerialPort::Parity parity) {
  switch (parity) {
    case QSerialPort::OddParity:
      return 1;
    case QSerialPort::EvenParity:
      return 2;
    case QSerialPort::MarkParity:
      return 3;
    case QSerialPort::SpaceParity:
      return 4;
    default:
      return 0;
  }
}

QSerialPort::StopBits StopToQt(uint8_t code) {
  switch (code) {
    case 1:
      return QSerialPort::OneAndHalfStop;
    case 2:
      return QSerialPort::TwoStop;
    default:
      return QSerialPort::OneStop;
  }
}

uint8_t StopFromQt(QSerialPort::StopBits stop) {
  switch (stop) {
    case QSerialPort::OneAndHalfStop:
      return 1;
    case QSerialPort::TwoStop:
      return 2;
    default:
      return 0;
  }
}

// A descriptor of the device node with an exclusive advisory lock, or -1 when the node is missing,
// is no serial line (judged on the descriptor, which is what a later open of the path must lead
// to again), or someone else holds it. Opened for reading only, without waiting and without
// becoming the program's terminal, so that opening anything there has no effect.
int LockNode(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || CheckPortNode(st).kind != PortNode::kSerialLine ||
      ::isatty(fd) == 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Whether the descriptors `a` and `b` lead to the same device.
bool SameDevice(int a, int b) {
  struct stat sa {
  }, sb{};
  return ::fstat(a, &sa) == 0 && ::fstat(b, &sb) == 0 && S_ISCHR(sa.st_mode) &&
         S_ISCHR(sb.st_mode) && sa.st_rdev == sb.st_rdev;
}

// Whether `path` is a serial line that exists and that no other program has open, judged without
// opening it (see serial_port_node.h and port_openers.h). The look through /proc costs most, so it
// comes last.
bool UsablePort(const std::string& path) {
  return CheckPortPath(path).kind == PortNode::kSerialLine && !HasOtherOpener(path);
}

}  // namespace

QtSerialHandle::QtSerialHandle() : port_(std::make_unique<QSerialPort>()) {}

QtSerialHandle::~QtSerialHandle() {
  Close();
}

bool QtSerialHandle::Probe(const std::string& path) {
  if (port_->isOpen() && openPath_ == path) return false;  // ours, so not free
  // The kernel raises DTR and RTS when a tty is opened at a non-zero line speed, and neither
  // open(2) nor QSerialPort (a plain open(2) too) can ask it not to: a device idle on another port
  // would see its modem lines toggle. So only a node that is a serial port, and that no other
  // program has open, is opened at all.
  if (!UsablePort(path)) return false;
  const int fd = LockNode(path);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

bool QtSerialHandle::Open(const std::string& path) {
  Close();
  // Nothing that is no serial line is opened for writing (the system console, /dev/null or a
  // regular file), and no port that another program uses without its lock. The look for such a
  // program is made again only when the node may have been opened by someone else since the last
  // one (the wait for the device opens its port pass after pass).
  if (CheckPortPath(path).kind != PortNode::kSerialLine) return false;
  if (!openWatch_.KnownFree(path)) {
    if (HasOtherOpener(path)) return false;
    openWatch_.StartAfterLook(path);
  }
  lockFd_ = LockNode(path);
  if (lockFd_ < 0) return false;
  port_->setPortName(QString::fromStdString(path));
  // A path that now leads elsewhere than the node locked (a link changed in between) is given up.
  if (!port_->open(QIODevice::ReadWrite) || !SameDevice(port_->handle(), lockFd_)) {
    if (port_->isOpen()) port_->close();
    ::close(lockFd_);
    lockFd_ = -1;
    openWatch_.ForgetOwn();
    return false;
  }
  openWatch_.ForgetOwn();
  openPath_ = path;
  hasModemLines_ = true;
  return true;
}

void QtSerialHandle::Close() {
  aheadFirst_ = aheadEnd_ = 0;
  if (port_->isOpen()) port_->close();
  openPath_.clear();
  if (lockFd_ >= 0) {
    ::close(lockFd_);
    lockFd_ = -1;
  }
}

bool QtSerialHandle::IsOpen() const {
  return port_->isOpen();
}

bool QtSerialHandle::SetQueueSizes(uint32_t rxBytes, uint32_t) {
  if (!IsOpen()) return false;
  port_->setReadBufferSize(rxBytes);
  return true;
}

bool QtSerialHandle::GetLineSettings(LineSettings& out) {
  if (!IsOpen()) return false;
  out.baudRate = static_cast<uint32_t>(port_->baudRate());
  out.byteSize = static_cast<uint8_t>(port_->dataBits());
  out.parity = FromQt(port_->parity());
  out.stopBits = StopFromQt(port_->stopBits());
  return true;
}

bool QtSerialHandle::SetLineSettings(const LineSettings& s) {
  if (!IsOpen()) return false;
  bool ok = true;
  if (static_cast<uint32_t>(port_->baudRate()) != s.baudRate) {
    ok = port_->setBaudRate(static_cast<qint32>(s.baudRate)) && ok;
  }
  if (s.byteSize >= 5 && s.byteSize <= 8) {
    ok = port_->setDataBits(static_cast<QSerialPort::DataBits>(s.byteSize)) && ok;
  } else {
    ok = false;
  }
  ok = port_->setParity(ToQt(s.parity)) && ok;
  ok = port_->setStopBits(StopToQt(s.stopBits)) && ok;
  port_->clearError();
  return ok;
}

bool QtSerialHandle::SetReadReturnsAtOnce() {
  // QSerialPort never blocks in read(); waiting is done only by WaitReadable.
  return IsOpen();
}

bool QtSerialHandle::SetModemLine(int line, bool raised) {
  if (!IsOpen() || !hasModemLines_) return false;
  int bits = line;
  if (::ioctl(port_->handle(), raised ? TIOCMBIS : TIOCMBIC, &bits) == 0) return true;
  // A pseudo-terminal has no modem lines, and will not have them while it is open: later calls
  // fail at once without asking the driver again.
  if (errno == ENOTTY || errno == EINVAL) hasModemLines_ = false;
  return false;
}

bool QtSerialHandle::SetDtr(bool raised) {
  return SetModemLine(TIOCM_DTR, raised);
}

bool QtSerialHandle::SetRts(bool raised) {
  return SetModemLine(TIOCM_RTS, raised);
}

bool QtSerialHandle::PurgeInput() {
  aheadFirst_ = aheadEnd_ = 0;
  if (!IsOpen()) return false;
  // The read-ahead bytes, Qt's buffer and the driver's queue all go.
  const bool ok = port_->clear(QSerialPort::Input);
  port_->clearError();
  return ok;
}

bool QtSerialHandle::PurgeOutput() {
  if (!IsOpen()) return false;
  const bool ok = port_->clear(QSerialPort::Output);
  port_->clearError();
  return ok;
}

// Reads and writes go to the port's descriptor (opened non-blocking by QSerialPort) directly: one
// system call each, where QSerialPort's waits add polls, notifier changes and error signals. A read
// takes whatever has arrived, up to the read-ahead buffer's size: the link asks for a frame's
// length byte and then for its rest, and an echo is followed by the reply, so one system call
// usually serves several of its reads. QSerialPort's read notifier may still take bytes into its
// own buffer while window messages are handled; those come after the read-ahead bytes and before
// anything still in the driver.
int QtSerialHandle::Read(uint8_t* buffer, int max) {
  if (!IsOpen() || max <= 0) return 0;
  int n = TakeAhead(buffer, max);
  if (n < max && port_->bytesAvailable() > 0) {
    const qint64 got = port_->read(reinterpret_cast<char*>(buffer + n), max - n);
    if (got > 0) n += static_cast<int>(got);
  }
  while (n < max) {
    const ssize_t got = ::read(port_->handle(), ahead_.data(), ahead_.size());
    if (got > 0) {
      aheadFirst_ = 0;
      aheadEnd_ = static_cast<size_t>(got);
      n += TakeAhead(buffer + n, max - n);
    } else if (got < 0 && errno == EINTR) {
      continue;
    } else {
      break;  // nothing more has arrived (EAGAIN), or the device has gone
    }
  }
  return n;
}

int QtSerialHandle::TakeAhead(uint8_t* buffer, int max) {
  const size_t count = std::min(aheadEnd_ - aheadFirst_, static_cast<size_t>(max));
  std::copy_n(ahead_.begin() + static_cast<std::ptrdiff_t>(aheadFirst_), count, buffer);
  aheadFirst_ += count;
  if (aheadFirst_ == aheadEnd_) aheadFirst_ = aheadEnd_ = 0;
  return static_cast<int>(count);
}

int QtSerialHandle::Write(const uint8_t* data, int count) {
  if (!IsOpen()) return -1;
  const int fd = port_->handle();
  QElapsedTimer elapsed;
  elapsed.start();
  int done = 0;
  while (done < count) {
    const ssize_t n = ::write(fd, data + done, static_cast<size_t>(count - done));
    if (n > 0) {
      done += static_cast<int>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) return done > 0 ? done : -1;
    // The driver's queue is full: wait until it takes more, for at most kWriteDrainMs in all.
    const qint64 left = kWriteDrainMs - elapsed.elapsed();
    pollfd writable{fd, POLLOUT, 0};
    if (left <= 0 || ::poll(&writable, 1, static_cast<int>(left)) < 0) {
      if (errno == EINTR) continue;
      break;
    }
  }
  return done;
}

bool QtSerialHandle::WaitReadable(uint32_t timeoutMs) {
  QElapsedTimer elapsed;
  elapsed.start();
  if (IsOpen()) {
    if (aheadEnd_ > aheadFirst_ || port_->bytesAvailable() > 0) return true;
    pollfd readable{port_->handle(), POLLIN, 0};
    const int ready = ::poll(&readable, 1, static_cast<int>(timeoutMs));
    if (ready == 0) return false;  // the whole time has passed
    if (ready > 0 && (readable.revents & POLLIN) != 0 &&
        (readable.revents & (POLLHUP | POLLERR | POLLNVAL)) == 0) {
      return true;
    }
    // A device that has gone (unplugged, powered off) reports a hang-up at once, maybe with its
    // last bytes still to read.
    int waiting = 0;
    if (ready > 0 && ::ioctl(port_->handle(), FIONREAD, &waiting) == 0 && waiting > 0) return true;
  }
  // A closed port, or one whose device has gone, can bring nothing; sleep out the rest of the time
  // instead of letting the caller spin.
  const qint64 left = static_cast<qint64>(timeoutMs) - elapsed.elapsed();
  if (left > 0) QThread::msleep(static_cast<unsigned long>(left));
  return false;
}

}  // namespace platform

#include "qt_serial_handle.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QThread>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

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

// A descriptor of the device node with an exclusive advisory lock, or -1 when the node is missing
// or someone else holds it.
int LockNode(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode) || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Unix98 pseudo-terminal slaves (/dev/pts/N) have the major numbers 136 to 143; sysfs does not
// list them.
constexpr unsigned kPtySlaveMajorFirst = 136;
constexpr unsigned kPtySlaveMajorLast = 143;
// Virtual consoles are major 4, minors 0 to 63 (the UARTs /dev/ttyS* follow from 64); major 5 is
// /dev/tty, /dev/console and /dev/ptmx.
constexpr unsigned kConsoleMajor = 4;
constexpr unsigned kFirstUartMinor = 64;
constexpr unsigned kTtyAuxMajor = 5;

// Whether `path` (or what a symlink there points to) is a serial port that exists, judged without
// opening it: a pseudo-terminal slave, or a character device that sysfs files in the tty class and
// that is neither a console nor /dev/tty or /dev/ptmx. A UART node whose hardware is absent (the
// serial core reports its type as 0, "unknown") is no port either. Without sysfs, any character
// device is taken, and the open decides.
bool IsSerialPortNode(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISCHR(st.st_mode)) return false;
  const unsigned maj = major(st.st_rdev);
  const unsigned min = minor(st.st_rdev);
  if (maj >= kPtySlaveMajorFirst && maj <= kPtySlaveMajorLast) return true;
  if ((maj == kConsoleMajor && min < kFirstUartMinor) || maj == kTtyAuxMajor) return false;

  namespace fs = std::filesystem;
  std::error_code ec;
  if (!fs::is_directory("/sys/dev/char", ec)) return true;
  const fs::path node =
      fs::path("/sys/dev/char") / (std::to_string(maj) + ":" + std::to_string(min));
  const fs::path subsystem = fs::canonical(node / "subsystem", ec);
  if (ec || subsystem.filename() != "tty") return false;
  std::ifstream type(node / "type");
  int uartType = -1;
  if (type >> uartType && uartType == 0) return false;
  return true;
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
  // would see its modem lines toggle. So only a node that is a serial port is opened at all.
  if (!IsSerialPortNode(path)) return false;
  const int fd = LockNode(path);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

bool QtSerialHandle::Open(const std::string& path) {
  Close();
  lockFd_ = LockNode(path);
  if (lockFd_ < 0) return false;
  port_->setPortName(QString::fromStdString(path));
  if (!port_->open(QIODevice::ReadWrite)) {
    ::close(lockFd_);
    lockFd_ = -1;
    return false;
  }
  openPath_ = path;
  return true;
}

void QtSerialHandle::Close() {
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

bool QtSerialHandle::SetDtr(bool raised) {
  if (!IsOpen()) return false;
  const bool ok = port_->setDataTerminalReady(raised);
  port_->clearError();  // a pseudo-terminal has no modem lines; that is not a fault of the port
  return ok;
}

bool QtSerialHandle::SetRts(bool raised) {
  if (!IsOpen()) return false;
  const bool ok = port_->setRequestToSend(raised);
  port_->clearError();
  return ok;
}

bool QtSerialHandle::PurgeInput() {
  if (!IsOpen()) return false;
  // Pull in what the driver holds first, so that clear() discards it along with Qt's buffer.
  port_->waitForReadyRead(0);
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

int QtSerialHandle::Read(uint8_t* buffer, int max) {
  if (!IsOpen() || max <= 0) return 0;
  if (port_->bytesAvailable() == 0) port_->waitForReadyRead(0);
  const qint64 n = port_->read(reinterpret_cast<char*>(buffer), max);
  return n > 0 ? static_cast<int>(n) : 0;
}

int QtSerialHandle::Write(const uint8_t* data, int count) {
  if (!IsOpen()) return -1;
  const qint64 n = port_->write(reinterpret_cast<const char*>(data), count);
  if (n < 0) return -1;
  // Without a running event loop Qt only sends when asked to wait for it.
  while (port_->bytesToWrite() > 0) {
    if (!port_->waitForBytesWritten(kWriteDrainMs)) break;
  }
  return static_cast<int>(n);
}

bool QtSerialHandle::WaitReadable(uint32_t timeoutMs) {
  if (IsOpen() && port_->bytesAvailable() > 0) return true;
  QElapsedTimer elapsed;
  elapsed.start();
  if (IsOpen() && port_->waitForReadyRead(static_cast<int>(timeoutMs))) return true;
  // A closed port, or one whose device has gone (unplugged, powered off), fails at once; sleep
  // out the rest of the time instead of letting the caller spin.
  port_->clearError();
  const qint64 left = static_cast<qint64>(timeoutMs) - elapsed.elapsed();
  if (left > 0) QThread::msleep(static_cast<unsigned long>(left));
  return false;
}

}  // namespace platform

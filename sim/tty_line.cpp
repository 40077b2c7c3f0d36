#include "tty_line.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace sim {

std::optional<TtyLine> TtyLine::Open(const std::string& path, std::string& error) {
  TtyLine line(path);
  if (!line.OpenRaw(error)) return std::nullopt;
  return line;
}

bool TtyLine::OpenRaw(std::string& error) {
  fd_.Reset(::open(path_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  if (!fd_.Valid()) {
    error = "cannot open " + path_ + ": " + std::strerror(errno);
    return false;
  }
  termios raw{};
  if (::tcgetattr(fd_.Get(), &raw) != 0) {
    error = path_ + " is no serial device: " + std::strerror(errno);
    fd_.Reset();
    return false;
  }
  ::cfmakeraw(&raw);
  // No modem-control lines to wait for: the line is there as long as the descriptor is.
  raw.c_cflag |= CLOCAL | CREAD;
  if (::tcsetattr(fd_.Get(), TCSANOW, &raw) != 0) {
    error = "cannot set " + path_ + " raw: " + std::strerror(errno);
    fd_.Reset();
    return false;
  }
  // Bytes from before this open belong to no exchange the device takes part in.
  ::tcflush(fd_.Get(), TCIOFLUSH);
  return true;
}

void TtyLine::MakeRoom() {
  ::tcflush(fd_.Get(), TCOFLUSH);
}

bool TtyLine::HungUp(std::string&) {
  // A hung-up descriptor stays hung up; only a new open sees the line again.
  fd_.Reset();
  return true;
}

bool TtyLine::Reopen() {
  std::string ignored;
  return OpenRaw(ignored);
}

}  // namespace sim

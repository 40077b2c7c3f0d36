/*
 * Opens a pty pair. The master is made non-blocking for the server's poll loop. The slave is kept
 * open and set raw, so bytes pass unchanged and the host's line settings can be read back.
 */
#include "pty.h"

#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>

#include <cerrno>
#include <cstring>

namespace sim {

std::optional<Pty> Pty::Open(std::string& error) {
  auto fail = [&error](const char* what) -> std::optional<Pty> {
    error = std::string(what) + ": " + std::strerror(errno);
    return std::nullopt;
  };
  Pty pty;
  pty.master_.Reset(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
  if (!pty.master_.Valid()) return fail("posix_openpt");
  if (::grantpt(pty.Master()) != 0) return fail("grantpt");
  if (::unlockpt(pty.Master()) != 0) return fail("unlockpt");
  char name[256];
  if (::ptsname_r(pty.Master(), name, sizeof name) != 0) return fail("ptsname");
  pty.slavePath_ = name;
  // O_NOCTTY keeps the slave from becoming this process's controlling terminal.
  pty.slave_.Reset(::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC));
  if (!pty.slave_.Valid()) return fail("open pty slave");
  termios raw{};
  if (::tcgetattr(pty.slave_.Get(), &raw) != 0) return fail("tcgetattr");
  ::cfmakeraw(&raw);
  // CLOCAL ignores the modem-control lines, and CREAD enables receiving.
  raw.c_cflag |= CLOCAL | CREAD;
  if (::tcsetattr(pty.slave_.Get(), TCSANOW, &raw) != 0) return fail("tcsetattr");
  // Only the master is made non-blocking; the slave descriptor is just held.
  const int flags = ::fcntl(pty.Master(), F_GETFL);
  if (flags < 0 || ::fcntl(pty.Master(), F_SETFL, flags | O_NONBLOCK) != 0) {
    return fail("fcntl O_NONBLOCK");
  }
  return pty;
}

void Pty::DiscardUnread() {
  ::tcflush(slave_.Get(), TCIFLUSH);
}

}  // namespace sim

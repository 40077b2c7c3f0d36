#pragma once
// A pseudo-terminal whose master side the test holds: the "device" end of a real serial line.

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

class Pty {
 public:
  Pty() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ >= 0 && grantpt(master_) == 0 && unlockpt(master_) == 0) slave_ = ptsname(master_);
  }
  ~Pty() {
    if (master_ >= 0) close(master_);
  }
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;

  const std::string& SlavePath() const { return slave_; }
  void Send(const std::vector<uint8_t>& bytes) {
    ssize_t n = write(master_, bytes.data(), bytes.size());
    (void)n;
  }
  // Reads what the host wrote, waiting at most `timeoutMs` for the first byte.
  std::vector<uint8_t> Receive(int timeoutMs) {
    std::vector<uint8_t> out;
    pollfd p{master_, POLLIN, 0};
    while (poll(&p, 1, out.empty() ? timeoutMs : 20) > 0 && (p.revents & POLLIN)) {
      uint8_t buf[512];
      const ssize_t n = read(master_, buf, sizeof buf);
      if (n <= 0) break;
      out.insert(out.end(), buf, buf + n);
    }
    return out;
  }

 private:
  int master_ = -1;
  std::string slave_;
};

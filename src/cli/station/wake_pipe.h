#pragma once
// A pipe that wakes a poll() at once: the station's waits, for a stop or for a device's run that
// has ended.

#include <fcntl.h>
#include <unistd.h>

#include <stdexcept>

namespace cli {

class WakePipe {
 public:
  WakePipe() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) throw std::runtime_error("pipe2 failed");
    read_ = fds[0];
    write_ = fds[1];
  }
  ~WakePipe() {
    ::close(read_);
    ::close(write_);
  }
  WakePipe(const WakePipe&) = delete;
  WakePipe& operator=(const WakePipe&) = delete;
  int ReadFd() const { return read_; }
  void Wake() const {
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(write_, &byte, 1);
  }
  void Drain() const {
    char buffer[64];
    while (::read(read_, buffer, sizeof buffer) > 0) {
    }
  }

 private:
  int read_ = -1;
  int write_ = -1;
};

}  // namespace cli

#include "pty_server.h"

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <ostream>

#include "dump.h"
#include "pty.h"
#include "signal_pipe.h"

namespace sim {
namespace {

// The --link symlink; removed at exit if it still points at the slave.
class SymlinkGuard {
 public:
  SymlinkGuard() = default;
  ~SymlinkGuard() {
    if (link_.empty()) return;
    char target[4096];
    const ssize_t n = ::readlink(link_.c_str(), target, sizeof target - 1);
    if (n >= 0 && std::string(target, static_cast<size_t>(n)) == target_) ::unlink(link_.c_str());
  }
  SymlinkGuard(const SymlinkGuard&) = delete;
  SymlinkGuard& operator=(const SymlinkGuard&) = delete;

  bool Create(const std::string& link, const std::string& target, std::string& error) {
    struct stat info {};
    if (::lstat(link.c_str(), &info) == 0) {
      if (!S_ISLNK(info.st_mode)) {
        error = link + " exists and is not a symlink; not replacing it";
        return false;
      }
      ::unlink(link.c_str());
    }
    if (::symlink(target.c_str(), link.c_str()) != 0) {
      error = "cannot make symlink " + link + ": " + std::strerror(errno);
      return false;
    }
    link_ = link;
    target_ = target;
    return true;
  }

 private:
  std::string link_;
  std::string target_;
};

// Emissions waiting for their time, earliest first; equal times keep their order.
class EmissionQueue {
 public:
  void Add(std::vector<Emission> emissions, uint32_t nowMs) {
    for (Emission& e : emissions) {
      auto at = queue_.end();
      while (at != queue_.begin() && (at - 1)->atMs - nowMs > e.atMs - nowMs) --at;
      queue_.insert(at, std::move(e));
    }
  }
  bool Empty() const { return queue_.empty(); }
  bool FrontDue(uint32_t nowMs) const {
    return !queue_.empty() && static_cast<int32_t>(queue_.front().atMs - nowMs) <= 0;
  }
  // Milliseconds until the first emission is due; -1 when none waits.
  int TimeoutMs(uint32_t nowMs) const {
    if (queue_.empty()) return -1;
    const int32_t wait = static_cast<int32_t>(queue_.front().atMs - nowMs);
    return wait < 0 ? 0 : wait;
  }
  Emission Pop() {
    Emission e = std::move(queue_.front());
    queue_.pop_front();
    return e;
  }

 private:
  std::deque<Emission> queue_;
};

// Writes all of `bytes` to the master. When the host has left 4 KB unread the line is full: what
// it never read is thrown away once, as a device's transmitter would not wait for it either.
bool WriteToHost(Pty& pty, const std::vector<uint8_t>& bytes) {
  size_t done = 0;
  bool discarded = false;
  while (done < bytes.size()) {
    const ssize_t n = ::write(pty.Master(), bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && errno == EAGAIN && !discarded) {
      pty.DiscardUnread();
      discarded = true;
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

MonotonicMs::MonotonicMs() : start_(std::chrono::steady_clock::now()) {}

uint32_t MonotonicMs::Now() const {
  const auto elapsed = std::chrono::steady_clock::now() - start_;
  return static_cast<uint32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

int ServeOnPty(Device& device, const MonotonicMs& clock, const PtyServerConfig& config,
               std::ostream& out, std::ostream& err) {
  std::string error;
  SignalPipe signals;
  if (!signals.Install(error)) {
    err << "pic32boot-sim: " << error << '\n';
    return 1;
  }
  std::optional<Pty> pty = Pty::Open(error);
  if (!pty) {
    err << "pic32boot-sim: " << error << '\n';
    return 1;
  }
  SymlinkGuard link;
  if (!config.linkPath.empty() && !link.Create(config.linkPath, pty->SlavePath(), error)) {
    err << "pic32boot-sim: " << error << '\n';
    return 1;
  }
  out << "pty: " << pty->SlavePath() << std::endl;

  EmissionQueue pending;
  for (;;) {
    uint32_t now = clock.Now();
    while (pending.FrontDue(now)) {
      if (!WriteToHost(*pty, pending.Pop().bytes)) {
        err << "pic32boot-sim: write to pty: " << std::strerror(errno) << '\n';
      }
    }
    pollfd fds[2] = {{pty->Master(), POLLIN, 0}, {signals.ReadFd(), POLLIN, 0}};
    const int ready = ::poll(fds, 2, pending.TimeoutMs(now));
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) {
      err << "pic32boot-sim: poll: " << std::strerror(errno) << '\n';
      return 1;
    }
    if (fds[1].revents != 0) break;
    if (fds[0].revents & POLLIN) {
      uint8_t buffer[4096];
      const ssize_t n = ::read(pty->Master(), buffer, sizeof buffer);
      if (n < 0 && errno != EAGAIN && errno != EINTR) {
        err << "pic32boot-sim: read from pty: " << std::strerror(errno) << '\n';
        return 1;
      }
      if (n > 0) {
        now = clock.Now();
        pending.Add(device.HostWrote(std::vector<uint8_t>(buffer, buffer + n), now), now);
      }
    } else if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
      // Cannot happen while the pty holds its own slave descriptor; never spin on it.
      err << "pic32boot-sim: pty hung up\n";
      return 1;
    }
  }

  if (!config.dumpDir.empty()) {
    device.AdvanceTo(clock.Now());
    if (!DumpStores(device, config.dumpDir, error)) {
      err << "pic32boot-sim: dump: " << error << '\n';
      return 1;
    }
  }
  return 0;
}

}  // namespace sim

#include "pty_server.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <optional>
#include <ostream>

#include "dump.h"
#include "file_util.h"
#include "line_speed.h"
#include "pty.h"
#include "served_line.h"
#include "signal_pipe.h"
#include "tty_line.h"

namespace sim {
namespace {

// The --link symlink. Only a symlink (or nothing) at the path is ever replaced; at exit the link is
// removed only while it still points at our slave, so a link another program has put there since
// is left alone.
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
    // Another program may create, replace or remove the path at any moment, so each way of
    // placing the link is atomic and checks its own outcome; a path that changes under us is
    // looked at again a few times.
    for (int attempt = 0; attempt < 5; ++attempt) {
      struct stat info {};
      if (::lstat(link.c_str(), &info) != 0) {
        if (errno != ENOENT) return Fail("cannot look at " + link, error);
        // Nothing there: symlink() itself refuses to replace anything that appears meanwhile.
        if (::symlink(target.c_str(), link.c_str()) == 0) return Keep(link, target);
        if (errno == EEXIST) continue;
        return Fail("cannot make symlink " + link, error);
      }
      if (!S_ISLNK(info.st_mode)) return Refuse(link, error);
      const Outcome outcome = ReplaceSymlink(link, target, error);
      if (outcome == Outcome::kDone) return Keep(link, target);
      if (outcome == Outcome::kFailed) return false;
    }
    error = link + " keeps changing; not making the symlink";
    return false;
  }

 private:
  enum class Outcome { kDone, kRetry, kFailed };

  bool Keep(const std::string& link, const std::string& target) {
    link_ = link;
    target_ = target;
    return true;
  }
  static bool Fail(const std::string& what, std::string& error) {
    error = what + ": " + std::strerror(errno);
    return false;
  }
  static bool Refuse(const std::string& link, std::string& error) {
    error = link + " exists and is not a symlink; not replacing it";
    return false;
  }

  // Puts a new symlink in place of the symlink at `link`. The new one is made under a temporary
  // name in the same folder and swapped in atomically (RENAME_EXCHANGE); what comes out under the
  // temporary name is then checked, and if it is not a symlink (a file put at `link` since the
  // lstat) it is swapped back. During that swap-back, a few microseconds at most, the file lives
  // under the temporary name; it is never lost. On a file system without RENAME_EXCHANGE a plain
  // rename follows a fresh lstat, which leaves the same tiny window in which a file made at `link`
  // in between would be replaced.
  Outcome ReplaceSymlink(const std::string& link, const std::string& target, std::string& error) {
    const std::string temp = MakeTempSymlink(link, target, error);
    if (temp.empty()) return Outcome::kFailed;
    UnlinkGuard remover(temp);

    if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, link.c_str(), RENAME_EXCHANGE) != 0) {
      if (errno == ENOENT) return Outcome::kRetry;  // the old link went away meanwhile
      if (errno != EINVAL && errno != ENOSYS) {
        Fail("cannot replace symlink " + link, error);
        return Outcome::kFailed;
      }
      struct stat info {};
      if (::lstat(link.c_str(), &info) == 0 && !S_ISLNK(info.st_mode)) {
        Refuse(link, error);
        return Outcome::kFailed;
      }
      if (::rename(temp.c_str(), link.c_str()) != 0) {
        Fail("cannot replace symlink " + link, error);
        return Outcome::kFailed;
      }
      remover.Release();
      return Outcome::kDone;
    }
    struct stat old {};
    if (::lstat(temp.c_str(), &old) == 0 && S_ISLNK(old.st_mode)) return Outcome::kDone;
    if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, link.c_str(), RENAME_EXCHANGE) != 0) {
      // The file could not be put back; keep it under the temporary name and say where it is.
      remover.Release();
      error = "a file appeared at " + link + " while making the symlink and now is " + temp;
      return Outcome::kFailed;
    }
    Refuse(link, error);
    return Outcome::kFailed;
  }

  // Makes a symlink to `target` under an unused name next to `link`; empty on failure.
  static std::string MakeTempSymlink(const std::string& link, const std::string& target,
                                     std::string& error) {
    for (unsigned n = 0; n < 100; ++n) {
      const std::string temp = link + ".tmp" + std::to_string(::getpid()) + "." + std::to_string(n);
      if (::symlink(target.c_str(), temp.c_str()) == 0) return temp;
      if (errno != EEXIST) break;
    }
    Fail("cannot make a temporary symlink next to " + link, error);
    return "";
  }

  std::string link_;
  std::string target_;
};

// Emissions waiting for their time, earliest first; equal times keep their order.
class EmissionQueue {
 public:
  // Due times are compared as signed differences from the present: a waiting emission may already
  // be a little overdue, and the device keeps every due time less than 2^31 ms ahead.
  void Add(std::vector<Emission> emissions, uint32_t nowMs) {
    for (Emission& e : emissions) {
      auto at = queue_.end();
      while (at != queue_.begin() && Ahead(*(at - 1), nowMs) > Ahead(e, nowMs)) --at;
      queue_.insert(at, std::move(e));
    }
  }
  bool Empty() const { return queue_.empty(); }
  // Whether the first emission is due at `nowUs` microseconds into millisecond `nowMs`.
  bool FrontDue(uint32_t nowMs, uint32_t nowUs) const {
    return !queue_.empty() && Ahead(queue_.front(), nowMs) <= nowUs;
  }
  // Microseconds until the first emission is due; -1 when none waits.
  int64_t TimeoutUs(uint32_t nowMs, uint32_t nowUs) const {
    if (queue_.empty()) return -1;
    const int64_t wait = Ahead(queue_.front(), nowMs) - nowUs;
    return wait < 0 ? 0 : wait;
  }
  Emission Pop() {
    Emission e = std::move(queue_.front());
    queue_.pop_front();
    return e;
  }

 private:
  // Microseconds from the start of millisecond `nowMs` to when `e` is due.
  static int64_t Ahead(const Emission& e, uint32_t nowMs) {
    return static_cast<int64_t>(static_cast<int32_t>(e.atMs - nowMs)) * 1000 + e.fractionUs;
  }

  std::deque<Emission> queue_;
};

// Writes all of `bytes` to the line. When its buffer towards the host is full (the host has left a
// few KB unread; the size is the kernel's), the write would block: the bytes still queued towards
// the host are then thrown away, once, and the write goes on, as a device's transmitter would not
// wait for the host either. Returns false with `error` when the bytes still cannot be written;
// what was not written is lost.
bool WriteToHost(ServedLine& line, const std::vector<uint8_t>& bytes, std::string& error) {
  size_t done = 0;
  bool discarded = false;
  while (done < bytes.size()) {
    const ssize_t n = ::write(line.Fd(), bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && errno == EAGAIN && !discarded) {
      line.MakeRoom();
      discarded = true;
    } else {
      const std::string why = n < 0 ? std::strerror(errno) : "nothing was written";
      error = "write to " + line.Path() + ": " + why + "; " + std::to_string(bytes.size() - done) +
              " of " + std::to_string(bytes.size()) + " bytes lost";
      return false;
    }
  }
  return true;
}

// The simulator's own pseudo-terminal as the served line. It never hangs up: the pty keeps a
// slave descriptor of its own.
class PtyLine : public ServedLine {
 public:
  explicit PtyLine(Pty& pty) : pty_(pty), path_(pty.SlavePath()) {}
  int Fd() const override { return pty_.Master(); }
  std::optional<uint32_t> HostSpeed() const override { return LineSpeedOf(pty_.Slave()); }
  void MakeRoom() override { pty_.DiscardUnread(); }
  bool HungUp(std::string& error) override {
    error = "pty hung up";
    return false;
  }
  bool Reopen() override { return false; }
  const std::string& Path() const override { return path_; }

 private:
  Pty& pty_;
  std::string path_;
};

// How often a hung-up line is tried again until it is back.
constexpr int64_t kReopenEveryUs = 100000;

// Serves `device` on `line` until a stop signal, a failure of the line or of `config.check`.
// Returns the exit status.
int Serve(Device& device, const MonotonicMs& clock, const PtyServerConfig& config, ServedLine& line,
          int stopFd, std::ostream& err) {
  std::string error;
  if (device.Options().wireBaud != 0) {
    // Bytes 0.57 ms apart at 19200 baud: wake-ups may not be put off by the default 50 us slack.
    ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
  }
  EmissionQueue pending;
  std::vector<uint8_t> due;
  std::string failure;  // why the server stopped on its own; empty after a stop signal
  bool hungUp = false;  // since the last hang-up, no byte has come from the host
  bool noted = false;   // an event went into the frame log, which the check then flushes
  // When the host last wrote, for a device that leaves once the host has been silent.
  std::optional<uint64_t> lastHostUs;
  const auto leave = [&config] {
    if (config.left) *config.left = true;
  };
  const auto note = [&](uint32_t now, const std::string& text) {
    device.Note(now, text);
    noted = true;
  };
  // Writes everything due at `nowUs` in one write; while the line is gone, it is lost.
  const auto writeDue = [&](uint64_t nowUs) {
    const auto now = static_cast<uint32_t>(nowUs / 1000);
    due.clear();
    while (pending.FrontDue(now, static_cast<uint32_t>(nowUs % 1000))) {
      const Emission e = pending.Pop();
      due.insert(due.end(), e.bytes.begin(), e.bytes.end());
    }
    if (due.empty() || line.Fd() < 0) return;
    if (!WriteToHost(line, due, error)) err << "pic32boot-sim: " << error << '\n';
  };
  // The host's side went away: what was on its way to it is lost, and a device that hangs on its
  // USB cable has lost its power with it.
  const auto lineLost = [&](uint32_t now) {
    if (!line.HungUp(failure)) return false;
    failure.clear();
    while (!pending.Empty()) pending.Pop();
    device.PowerOff();
    note(now, "line hung up: the host side of " + line.Path() +
                  " is gone (unplugged); device powered off");
    err << "pic32boot-sim: " << line.Path() << " hung up; waiting for the host to come back\n";
    hungUp = true;
    return true;
  };
  for (;;) {
    uint64_t nowUs = clock.NowUs();
    auto now = static_cast<uint32_t>(nowUs / 1000);
    if (line.Fd() < 0 && line.Reopen()) note(now, "line reopened: " + line.Path());
    if (noted) {
      noted = false;
      if (config.check && !config.check(failure)) break;
    }
    writeDue(nowUs);
    int64_t waitUs = pending.TimeoutUs(now, static_cast<uint32_t>(nowUs % 1000));
    if (line.Fd() < 0 && (waitUs < 0 || waitUs > kReopenEveryUs)) waitUs = kReopenEveryUs;
    if (config.leaveIdleMs != 0 && lastHostUs) {
      const int64_t silentLeftUs =
          static_cast<int64_t>(*lastHostUs + config.leaveIdleMs * 1000ull) -
          static_cast<int64_t>(nowUs);
      if (silentLeftUs <= 0) {
        leave();
        break;
      }
      if (waitUs < 0 || silentLeftUs < waitUs) waitUs = silentLeftUs;
    }
    timespec timeout{};
    if (waitUs >= 0) {
      timeout.tv_sec = static_cast<time_t>(waitUs / 1000000);
      timeout.tv_nsec = static_cast<long>(waitUs % 1000000) * 1000;
    }
    // A line that is gone, and a leave signal not given, are left out of the poll (a negative
    // descriptor is ignored).
    pollfd fds[3] = {{line.Fd(), POLLIN, 0}, {stopFd, POLLIN, 0}, {config.leaveFd, POLLIN, 0}};
    const int ready = ::ppoll(fds, 3, waitUs >= 0 ? &timeout : nullptr, nullptr);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) {
      err << "pic32boot-sim: poll: " << std::strerror(errno) << '\n';
      return 1;
    }
    if (fds[1].revents != 0) break;
    if (fds[2].revents != 0) {
      leave();
      break;
    }
    if (fds[0].revents & POLLIN) {
      uint8_t buffer[4096];
      const ssize_t n = ::read(line.Fd(), buffer, sizeof buffer);
      if (n == 0 || (n < 0 && errno == EIO)) {
        // End of file on a terminal: it has hung up.
        if (!lineLost(clock.Now())) break;
        continue;
      }
      if (n < 0 && errno != EAGAIN && errno != EINTR) {
        err << "pic32boot-sim: read from " << line.Path() << ": " << std::strerror(errno) << '\n';
        return 1;
      }
      if (n > 0) {
        // The host sets the speed before it writes, so the speed read now is the one its bytes
        // went out at.
        if (const auto speed = line.HostSpeed()) device.SetLineSpeed(*speed);
        nowUs = clock.NowUs();
        now = static_cast<uint32_t>(nowUs / 1000);
        lastHostUs = nowUs;
        if (hungUp) {
          hungUp = false;
          note(now, "host back on " + line.Path() + " (plugged in again)");
          err << "pic32boot-sim: the host is back on " << line.Path() << '\n';
        }
        pending.Add(device.HostWrote(std::vector<uint8_t>(buffer, buffer + n), now,
                                     static_cast<uint32_t>(nowUs % 1000)),
                    now);
        // What is due at once (the echo, a reply without processing time) goes out before the
        // check, which may flush the frame log to its file.
        writeDue(nowUs);
        if (config.check && !config.check(failure)) break;
      }
    } else if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
      // Never spin on a descriptor that keeps reporting it.
      if (!lineLost(clock.Now())) break;
    }
  }

  int status = 0;
  if (!config.dumpDir.empty()) {
    device.AdvanceTo(clock.Now());
    if (!DumpStores(device, config.dumpDir, error)) {
      err << "pic32boot-sim: dump: " << error << '\n';
      status = 1;
    }
  }
  if (failure.empty() && config.check) config.check(failure);
  if (!failure.empty()) {
    err << "pic32boot-sim: " << failure << '\n';
    status = 1;
  }
  return status;
}

}  // namespace

MonotonicMs::MonotonicMs() : start_(std::chrono::steady_clock::now()) {}

uint32_t MonotonicMs::Now() const {
  return static_cast<uint32_t>(NowUs() / 1000);
}

uint64_t MonotonicMs::NowUs() const {
  const auto elapsed = std::chrono::steady_clock::now() - start_;
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count());
}

int ServeOnPty(Device& device, const MonotonicMs& clock, const PtyServerConfig& config,
               std::ostream& out, std::ostream& err) {
  std::string error;
  SignalPipe ownSignals;
  int stopFd = config.stopFd;
  if (stopFd < 0) {
    if (!ownSignals.Install(error)) {
      err << "pic32boot-sim: " << error << '\n';
      return 1;
    }
    stopFd = ownSignals.ReadFd();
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
  if (!config.announce.empty()) out << config.announce << std::endl;
  PtyLine line(*pty);
  return Serve(device, clock, config, line, stopFd, err);
}

int ServeOnTty(Device& device, const MonotonicMs& clock, const PtyServerConfig& config,
               const std::string& path, std::ostream& out, std::ostream& err) {
  std::string error;
  SignalPipe ownSignals;
  int stopFd = config.stopFd;
  if (stopFd < 0) {
    if (!ownSignals.Install(error)) {
      err << "pic32boot-sim: " << error << '\n';
      return 1;
    }
    stopFd = ownSignals.ReadFd();
  }
  std::optional<TtyLine> line = TtyLine::Open(path, error);
  if (!line) {
    err << "pic32boot-sim: " << error << '\n';
    return 1;
  }
  out << "tty: " << path << std::endl;
  return Serve(device, clock, config, *line, stopFd, err);
}

}  // namespace sim

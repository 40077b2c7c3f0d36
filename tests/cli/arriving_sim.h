#pragma once
// pic32boot-sim with --arrivals, started for a test: devices that arrive on a new pseudo-terminal
// with a new serial number, and leave. A thread reads the lines the simulator prints ("pty:",
// "serial:", "left:"), so that the test knows at any moment which device is there, and so that it
// can stand for the system's list of USB serial ports (--port auto): while a device is there, its
// pseudo-terminal is listed (FakeUsb) as a port with the device's USB id and its serial number.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QStringList>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "fake_usb.h"

extern char** environ;

class ArrivingSim : public FakeUsb {
 public:
  explicit ArrivingSim(const QStringList& args) {
    std::vector<std::string> words{PIC32BOOT_SIM_PATH};
    for (const QString& a : args) words.push_back(a.toStdString());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    if (::posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    reader_ = std::thread([this, fd = fds[0]] { Read(fd); });
    WaitFor([this] { return !ptys_.empty(); });
  }
  ~ArrivingSim() override {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (reader_.joinable()) reader_.join();
  }
  ArrivingSim(const ArrivingSim&) = delete;
  ArrivingSim& operator=(const ArrivingSim&) = delete;

  // The pseudo-terminal of the first device; empty when the simulator did not start.
  std::string FirstPty() const {
    const std::lock_guard<std::mutex> hold(lock_);
    return ptys_.empty() ? std::string() : ptys_.front();
  }
  // The serial numbers of the devices that have arrived, in order.
  std::vector<std::string> Serials() const {
    const std::lock_guard<std::mutex> hold(lock_);
    return serials_;
  }
  // How many devices have left.
  int Departures() const {
    const std::lock_guard<std::mutex> hold(lock_);
    return departures_;
  }
  // Waits until `arrivals` devices have arrived; false when that does not happen in time.
  bool WaitForArrivals(size_t arrivals) {
    return WaitFor([this, arrivals] { return serials_.size() >= arrivals; });
  }

  void Signal(int signo) const { ::kill(pid_, signo); }
  // Ends the simulator with SIGTERM (which writes its dump); its exit code, -1 when it did not end
  // normally.
  int Stop() {
    if (pid_ <= 0) return -1;
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  template <typename Done>
  bool WaitFor(Done done) {
    std::unique_lock<std::mutex> hold(lock_);
    return changed_.wait_for(hold, std::chrono::seconds(20), done);
  }

  void Read(int fd) {
    std::string pending;
    char buffer[256];
    for (;;) {
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n <= 0) break;
      pending.append(buffer, static_cast<size_t>(n));
      for (size_t end; (end = pending.find('\n')) != std::string::npos;) {
        Take(pending.substr(0, end));
        pending.erase(0, end + 1);
      }
    }
    ::close(fd);
  }

  void Take(const std::string& line) {
    const std::lock_guard<std::mutex> hold(lock_);
    if (line.rfind("pty: ", 0) == 0) {
      ptys_.push_back(line.substr(5));
    } else if (line.rfind("serial: ", 0) == 0) {
      serials_.push_back(line.substr(8));
      if (!ptys_.empty()) Set({DevicePort(ptys_.back(), serials_.back())});
    } else if (line.rfind("left: ", 0) == 0) {
      Set({});
      ++departures_;
    }
    changed_.notify_all();
  }

  pid_t pid_ = -1;
  std::thread reader_;
  mutable std::mutex lock_;
  std::condition_variable changed_;
  std::vector<std::string> ptys_;
  std::vector<std::string> serials_;
  int departures_ = 0;
};

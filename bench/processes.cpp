/*
 * Starts child programs with posix_spawn and owns their pieces: Pipe holds two close-on-exec
 * descriptors, Process holds a child's pid, reaps it once and keeps its status, and Simulator
 * joins the two. The simulator gets the pipe's write end as standard output, and its first line is
 * read from the read end to learn the pty's path. A Process destroyed while unreaped is killed and
 * waited for, while a Simulator sends SIGTERM first and waits without limit.
 */
#include "processes.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

extern char** environ;

namespace bench {
namespace {

constexpr int kSimulatorPriority = 10;  // SCHED_FIFO: below the tool's own while it sends
constexpr int kPtyLineMs = 10000;       // for the simulator's first line

// The arguments and environment are copied into owned strings because posix_spawn takes non-const
// char pointers; -1 is returned when the spawn fails.
pid_t Spawn(const std::vector<std::string>& args, int out, const std::string& errPath,
            const std::vector<std::string>& extraEnv) {
  std::vector<std::string> argCopy = args;
  std::vector<char*> argv;
  for (std::string& a : argCopy) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> envCopy;
  for (char** e = environ; *e; ++e) envCopy.emplace_back(*e);
  for (const std::string& e : extraEnv) envCopy.push_back(e);
  std::vector<char*> envp;
  for (std::string& e : envCopy) envp.push_back(e.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out, STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = -1;
  // argv[0] is taken as a path with no PATH search, and a non-zero return leaves pid -1 so
  // Started() is false.
  if (::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// Whether `pid` ends within `timeoutMs`: on a descriptor of the process where the kernel gives
// one, else looking every millisecond.
bool EndsWithin(pid_t pid, int timeoutMs) {
  // Kernels without pidfd_open return -1 here, which selects the polling loop below; a signal
  // restarts poll with the full timeout.
  const int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  if (fd >= 0) {
    pollfd ended{fd, POLLIN, 0};
    int n;
    while ((n = ::poll(&ended, 1, timeoutMs)) < 0 && errno == EINTR) {
    }
    ::close(fd);
    return n > 0;
  }
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    siginfo_t info{};
    // WNOWAIT leaves the child waitable, so Wait's wait4 can still reap it and collect its usage.
    if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
        info.si_pid == pid) {
      return true;
    }
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

}  // namespace

Pipe::Pipe() {
  int fds[2];
  // On failure both stay -1, which the Close methods skip.
  if (::pipe2(fds, O_CLOEXEC) == 0) {
    read = fds[0];
    write = fds[1];
  }
}

Pipe::~Pipe() {
  CloseRead();
  CloseWrite();
}

void Pipe::CloseRead() {
  if (read >= 0) ::close(read);
  read = -1;
}

void Pipe::CloseWrite() {
  if (write >= 0) ::close(write);
  write = -1;
}

Process::Process(const std::vector<std::string>& args, int out, const std::string& errPath,
                 const std::vector<std::string>& extraEnv)
    : pid_(Spawn(args, out, errPath, extraEnv)) {}

Process::~Process() {
  // A child still running is killed and then waited for without limit, so it is always reaped.
  if (!Started() || reaped_) return;
  Signal(SIGKILL);
  Wait(-1);
}

void Process::Signal(int signo) {
  if (Started() && !reaped_) ::kill(pid_, signo);
}

int Process::Wait(int timeoutMs, rusage* usage) {
  if (!Started()) return -1;
  if (reaped_) return status_;
  if (timeoutMs >= 0 && !EndsWithin(pid_, timeoutMs)) return -1;
  int status = 0;
  rusage used{};
  while (::wait4(pid_, &status, 0, &used) < 0 && errno == EINTR) {
  }
  reaped_ = true;
  // For example, exit(3) gives 3 and SIGKILL (9) gives 137; later calls return this cached value
  // without filling `usage`.
  status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  if (usage) *usage = used;
  return status_;
}

// out_ is declared before process_, so the pipe already exists when its write end is handed to the
// child; closing the parent's copy lets the read below see end of file if the child dies.
Simulator::Simulator(const std::vector<std::string>& args, const std::string& errPath,
                     bool realTime)
    : process_(args, out_.write, errPath) {
  out_.CloseWrite();
  if (!process_.Started()) return;
  if (realTime) {
    // A real device has a processor of its own: the simulated one answers without waiting for
    // the other programs on this machine.
    sched_param param{};
    param.sched_priority = kSimulatorPriority;
    // This fails without the needed privilege, leaving realTime_ false.
    realTime_ = ::sched_setscheduler(process_.Pid(), SCHED_FIFO, &param) == 0;
  }
  // The first line is "pty: PATH".
  std::string line;
  char c = 0;
  pollfd readable{out_.read, POLLIN, 0};
  // Reading one byte at a time consumes nothing past the newline; the loop also ends after 10 s of
  // silence or at end of file.
  while (::poll(&readable, 1, kPtyLineMs) > 0 && ::read(out_.read, &c, 1) == 1 && c != '\n') {
    line += c;
  }
  // Otherwise pty_ stays empty, which callers take as a failed start.
  if (line.rfind("pty: ", 0) == 0) pty_ = line.substr(5);
}

Simulator::~Simulator() {
  process_.Signal(SIGTERM);
  process_.Wait(-1);
}

}  // namespace bench

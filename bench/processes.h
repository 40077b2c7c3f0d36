#pragma once
// Child processes for the benchmark programs that run pic32boot-sim, pic32boot-cli and the
// window's bench as separate programs: a pipe, a process that is killed and reaped if it is left
// running, and pic32boot-sim serving on a pseudo-terminal.

#include <sys/resource.h>
#include <sys/types.h>

#include <string>
#include <vector>

namespace bench {

// A pipe's two descriptors, closed when it goes.
struct Pipe {
  int read = -1;
  int write = -1;
  Pipe();
  ~Pipe();
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  void CloseRead();
  void CloseWrite();
};

// A program started with standard input from /dev/null, standard output into the descriptor
// `out` and standard error into the file `errPath`, with `extraEnv` ("NAME=value") added to this
// program's environment. Killed (SIGKILL) and reaped when it goes while still running.
class Process {
 public:
  Process(const std::vector<std::string>& args, int out, const std::string& errPath,
          const std::vector<std::string>& extraEnv = {});
  ~Process();
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  bool Started() const { return pid_ > 0; }
  pid_t Pid() const { return pid_; }
  void Signal(int signo);
  // Waits at most `timeoutMs` (-1: as long as it takes) for the process to end, woken the moment
  // it ends. Returns its exit status (128 + the signal when a signal ended it), -1 when it has
  // not ended or did not start; `usage` then gets the processor time and memory it used.
  int Wait(int timeoutMs, rusage* usage = nullptr);

 private:
  pid_t pid_ = -1;
  bool reaped_ = false;
  int status_ = -1;
};

// pic32boot-sim serving on a pty: `args` start with the simulator's path. Stopped with SIGTERM
// (so that it writes its dumps) when the object goes.
class Simulator {
 public:
  // `realTime`: run it at real-time priority (SCHED_FIFO 10) where this program may set that.
  Simulator(const std::vector<std::string>& args, const std::string& errPath, bool realTime);
  ~Simulator();
  Simulator(const Simulator&) = delete;
  Simulator& operator=(const Simulator&) = delete;

  // The pty's path from the simulator's first line; empty when it did not start.
  const std::string& Pty() const { return pty_; }
  bool RealTime() const { return realTime_; }
  Process& Program() { return process_; }

 private:
  Pipe out_;
  Process process_;
  bool realTime_ = false;
  std::string pty_;
};

}  // namespace bench

#pragma once
// Turns SIGTERM, SIGINT and SIGHUP into a readable descriptor (the self-pipe trick), so that the
// server's poll() loop sees a stop request like any other event. One instance at a time; the
// previous handlers come back when it is destroyed.

#include <signal.h>

#include <string>

#include "unique_fd.h"

namespace sim {

class SignalPipe {
 public:
  SignalPipe() = default;
  ~SignalPipe();
  SignalPipe(const SignalPipe&) = delete;
  SignalPipe& operator=(const SignalPipe&) = delete;

  // Creates the pipe and installs the handlers. False with `error` on failure.
  bool Install(std::string& error);
  // Readable once a stop signal has arrived.
  int ReadFd() const { return read_.Get(); }

 private:
  UniqueFd read_;
  UniqueFd write_;
  struct sigaction previous_[3] = {};
  bool installed_ = false;
};

}  // namespace sim

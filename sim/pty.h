#pragma once
// A pseudo-terminal whose slave side is the simulated device's serial port.
//
// The pty also holds a slave descriptor of its own for its whole life. Without it the master
// reads EIO (and polls as hung up) whenever the host has closed its side, and a host that closes
// and reopens the port, as the bootloader wait does, would find the line broken.

#include <optional>
#include <string>

#include "unique_fd.h"

namespace sim {

class Pty {
 public:
  // Opens a master, unlocks its slave and sets the slave to raw mode. Returns nothing with
  // `error` on failure.
  static std::optional<Pty> Open(std::string& error);

  int Master() const { return master_.Get(); }
  // The pty's own slave descriptor: the line settings the host makes can be read through it.
  int Slave() const { return slave_.Get(); }
  const std::string& SlavePath() const { return slavePath_; }
  // Discards bytes sent to the host that it has not read.
  void DiscardUnread();

 private:
  Pty() = default;
  UniqueFd master_;
  UniqueFd slave_;
  std::string slavePath_;
};

}  // namespace sim

#pragma once
// The serial line pic32boot-sim serves the device on: a pseudo-terminal of its own, or an existing
// serial device (--tty: a USB gadget's /dev/ttyGS0, a board's UART). The server reads the host's
// bytes from Fd() and writes what the device sends back there.

#include <cstdint>
#include <optional>
#include <string>

namespace sim {

class ServedLine {
 public:
  virtual ~ServedLine() = default;

  // The line's descriptor, non-blocking; -1 while the line is gone (hung up, not reopened yet).
  virtual int Fd() const = 0;
  // The speed the host has set, where the line shows it (a pty); nothing where it does not.
  virtual std::optional<uint32_t> HostSpeed() const = 0;
  // A write would block: throws away bytes still queued towards the host, so that a reply fits.
  virtual void MakeRoom() = 0;
  // The line hung up (the host side went away). True: the descriptor is closed and the server
  // calls Reopen until the line is back; false: the server stops with `error`.
  virtual bool HungUp(std::string& error) = 0;
  // Tries to open the line again after a hang-up; true when it is back.
  virtual bool Reopen() = 0;
  // The device path, for the log.
  virtual const std::string& Path() const = 0;
};

}  // namespace sim

#pragma once
// An existing serial device served as the device's line (--tty): the device side of a USB gadget
// (/dev/ttyGS0), a board's UART, a single-board computer in USB gadget mode. The line is set raw
// (no echo, no line editing, 8 bits through), so that the host's frames reach the device as they
// were sent. The host opening and closing its side changes nothing here. When the line hangs up
// (a USB gadget unplugged from its host), it is closed and opened again, so that the same device
// answers once it is plugged in again.

#include <optional>
#include <string>

#include "served_line.h"
#include "unique_fd.h"

namespace sim {

class TtyLine : public ServedLine {
 public:
  // Opens `path`, which must be a terminal device, and sets it raw. Nothing, with `error`, when
  // it cannot be opened or set.
  static std::optional<TtyLine> Open(const std::string& path, std::string& error);

  int Fd() const override { return fd_.Get(); }
  std::optional<uint32_t> HostSpeed() const override { return std::nullopt; }
  void MakeRoom() override;
  bool HungUp(std::string& error) override;
  bool Reopen() override;
  const std::string& Path() const override { return path_; }

 private:
  explicit TtyLine(std::string path) : path_(std::move(path)) {}
  bool OpenRaw(std::string& error);

  std::string path_;
  UniqueFd fd_;
};

}  // namespace sim

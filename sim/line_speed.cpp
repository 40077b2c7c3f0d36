#include "line_speed.h"

// termios2 carries the speed as a number, so that speeds without a B constant (set by the host
// with BOTHER) are read as well. <asm/termbits.h> clashes with <termios.h>, so this file keeps to
// the kernel's definitions.
#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace sim {

std::optional<uint32_t> LineSpeedOf(int fd) {
  struct termios2 tio {};
  if (::ioctl(fd, TCGETS2, &tio) != 0) return std::nullopt;
  return static_cast<uint32_t>(tio.c_ospeed);
}

}  // namespace sim

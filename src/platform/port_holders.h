#pragma once
// Which programs hold a serial port, as far as /proc lets this user see: the holders of a lock on
// the device node (/proc/locks: how the command line and the window hold their port), else the
// processes that have the node open (/proc/PID/fd; only this user's processes can be seen unless
// root). This process itself is left out.

#include <sys/types.h>

#include <string>
#include <vector>

namespace platform {

struct PortHolder {
  pid_t pid = 0;
  std::string name;  // /proc/PID/comm, "?" when it cannot be read
};

// `procRoot` stands for /proc, so that tests can give a folder of their own.
std::vector<PortHolder> PortHolders(const std::string& devicePath,
                                    const std::string& procRoot = "/proc");

// "minicom (pid 1234), pic32boot (pid 99)", each name made safe to show (TerminalSafe).
std::string HoldersText(const std::vector<PortHolder>& holders);

}  // namespace platform

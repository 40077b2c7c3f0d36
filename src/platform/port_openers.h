#pragma once
// The other processes that have a serial port's device node open, as far as /proc lets this user
// see (only this user's processes unless root). A program that opens a port without taking its
// lock (a terminal program, a script with `exec 3<>/dev/ttyACM0`) shows only here, and a port it
// has open is not ours to take: the bytes of the device would go to whichever reads first.
// This process itself is left out, and so is the process that holds the master side of a
// pseudo-terminal whose slave is the port: that is the device's end of the line (the simulator
// keeps a slave descriptor of its own so that the line never hangs up).

#include <sys/types.h>

#include <string>
#include <vector>

#include "port_holders.h"

namespace platform {

// Each with its process id and command name ("?" when it cannot be read). `procRoot` stands for
// /proc, so that tests can give a folder of their own.
std::vector<PortHolder> OtherOpeners(const std::string& devicePath,
                                     const std::string& procRoot = "/proc");

// Whether any other process has the node open (OtherOpeners, ending at the first one found).
bool HasOtherOpener(const std::string& devicePath, const std::string& procRoot = "/proc");

// The command name of process `pid` (/proc/PID/comm); "?" when it cannot be read.
std::string ProcessName(const std::string& procRoot, pid_t pid);

}  // namespace platform

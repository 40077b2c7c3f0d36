#pragma once
// The command line of pic32boot-sim.

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "device.h"

namespace sim {

// A device that leaves and comes back (arrivals.h): each arrival is a new device, with a serial
// number of its own, on a new pseudo-terminal.
struct ArrivalOptions {
  uint32_t count = 0;  // --arrivals: how many devices arrive in turn; 0: one that never leaves
  uint32_t leaveIdleMs = 0;  // --leave-idle: it leaves once the host has been silent this long
  uint32_t awayMs = 500;     // --away: from one device leaving to the next arriving
  std::string serialPrefix = "SIM";  // --serial-prefix: serial numbers are SIM0001, SIM0002, ...
  std::set<uint32_t>
      faultArrivals;  // --fault-arrivals: the arrivals --fault applies to; empty: all
};

struct ServerOptions {
  DeviceOptions device;
  std::string settingsPath;  // settings image to load; empty: factory settings
  std::string linkPath;      // symlink to the pty slave; empty: none
  std::string ttyPath;       // serve this existing serial device instead of a pty; empty: a pty
  std::string dumpDir;       // where the stores go at exit; empty: nowhere
  std::string logPath;       // frame log; empty: none
  std::string makeRomPath;   // write a .rom and exit, instead of serving
  uint32_t romBlocks = 1;
  uint32_t romBase = 0x1D000000;
  bool help = false;
  bool showVersion = false;  // --version with no value: the program's version, not the device's
  ArrivalOptions arrivals;
};

// Parses the arguments after the program name. Returns false with `error` on a bad option.
bool ParseCommandLine(const std::vector<std::string>& args, ServerOptions& options,
                      std::string& error);

std::string UsageText();

}  // namespace sim

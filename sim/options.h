#pragma once
// The command line of pic32boot-sim.

#include <cstdint>
#include <string>
#include <vector>

#include "device.h"

namespace sim {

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
};

// Parses the arguments after the program name. Returns false with `error` on a bad option.
bool ParseCommandLine(const std::vector<std::string>& args, ServerOptions& options,
                      std::string& error);

std::string UsageText();

}  // namespace sim

#pragma once
// The command line's port map: port numbers 1 to 32 with the window's [Ports] bindings from its
// ini file, which the command line only reads.

#include <string>
#include <vector>

#include "port_table.h"
#include "ports/program_place.h"

namespace cli {

struct PortMap {
  platform::PortTable table;
  // Bindings that were not taken (platform::PortTable::LoadBindings), one text each.
  std::vector<std::string> warnings;
  // Why the ini file could not be read (its path and the reason); empty when it was read or there
  // is none. The numbers then keep their own paths.
  std::string unreadable;
};

// Reads the map. A missing ini file is not created: the numbers keep their own paths.
PortMap ReadPortMap(const ProgramPlace& place);

}  // namespace cli

#include "ports/port_map.h"

#include <exception>

#include "IniFls.h"
#include "cli_texts.h"
#include "file_io.h"

namespace cli {

PortMap ReadPortMap(const ProgramPlace& place) {
  PortMap map;
  const std::string iniPath = WindowIniPath(place);
  // Opening a missing ini file creates it: it is opened only when it exists.
  if (iniPath.empty() || !platform::FileExists(iniPath)) return map;
  try {
    const platform::TMIniFile ini(iniPath);
    map.warnings = map.table.LoadBindings(ini);
  } catch (const std::exception& e) {
    map.unreadable = texts::kIniUnreadable + iniPath + " (" + e.what() + ").";
  }
  return map;
}

}  // namespace cli

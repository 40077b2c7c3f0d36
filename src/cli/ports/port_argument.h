#pragma once
// The --port argument: a port number of the port map (1 to 32, also written COM1 to COM32), or a
// device path such as /dev/ttyACM0, a /dev/serial/by-id link or a pseudo-terminal.

#include <stdexcept>
#include <string>

#include "port_table.h"

namespace cli {

// Wrong usage of the command line, with the text that explains it (exit status 2).
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct PortArgument {
  int number = 0;          // 1 to 32, or 0 when a path was given
  std::string path;        // absolute; empty when a number was given
  bool automatic = false;  // "auto": the device's USB port, found by its id (device_finder.h)
};

// Throws UsageError for a number outside 1 to 32 and for a text that is neither a number, nor a
// path, nor "auto". A bare name beginning with "tty" stands for that name under /dev; a relative
// path is made absolute (symbolic links are kept as they are, so a link that is made again is
// followed again).
PortArgument ParsePortArgument(const std::string& text);

struct ResolvedPort {
  int number = 0;
  std::string path;
  bool boundForRun = false;  // the path is not in the map: its number is for this run only
};

// The port number and path the step uses. A path already in the table keeps its number (the same
// file through another name counts too, and the path is then bound to it as given); a path that is
// not gets the highest number whose own device is absent (32 when every one is present) bound to it
// in `table`, for this run only.
ResolvedPort ResolvePort(const PortArgument& argument, platform::PortTable& table);

}  // namespace cli

#pragma once
// Port numbers 1 to 32 and the device paths they stand for. By default 1-8 are /dev/ttyACM0-7
// (USB CDC devices, the usual case), 9-16 /dev/ttyUSB0-7 (USB serial adapters) and 17-32
// /dev/ttyS0-15. A binding replaces the default path of one number, for instance with a
// /dev/serial/by-id link or the simulator's pseudo-terminal.

#include <map>
#include <string>

namespace platform {

class TMIniFile;

constexpr int kFirstPort = 1;
constexpr int kLastPort = 32;

class PortTable {
 public:
  // The path of port n, or an empty text for a number outside 1 to 32.
  std::string PathOf(int n) const;
  void Bind(int n, const std::string& path);
  // Takes the bindings of the ini section "Ports": keys "COM1" to "COM32" (letter case free),
  // each an absolute device path. Other keys, and values that are no absolute path, are ignored.
  void LoadBindings(const TMIniFile& ini);

 private:
  std::map<int, std::string> bindings_;
};

std::string DefaultPortPath(int n);

}  // namespace platform

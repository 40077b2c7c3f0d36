#pragma once
// Port numbers 1 to 32 and the device paths they stand for. By default 1-8 are /dev/ttyACM0-7
// (USB CDC devices, the usual case), 9-16 /dev/ttyUSB0-7 (USB serial adapters) and 17-32
// /dev/ttyS0-15. A binding replaces the default path of one number, for instance with a
// /dev/serial/by-id link or the simulator's pseudo-terminal.

#include <map>
#include <set>
#include <string>
#include <vector>

namespace platform {

class TMIniFile;

constexpr int kFirstPort = 1;
constexpr int kLastPort = 32;
// The longest device path the system opens (PATH_MAX less its terminating zero), in bytes.
constexpr size_t kLongestPortPath = 4095;

class PortTable {
 public:
  // The path of port n; an empty text for a number outside 1 to 32 and for one whose binding was
  // not taken.
  std::string PathOf(int n) const;
  // A binding made here replaces a refused one. An empty path stands for no device yet (a search
  // for the device's port that has not found it).
  void Bind(int n, const std::string& path);
  // True when the ini file bound n to something not taken: n stands for no device on purpose.
  bool Refused(int n) const;
  // Takes the bindings of the ini section "Ports": keys "COM1" to "COM32" (letter case free),
  // each an absolute device path that the system can take (at most kLongestPortPath bytes). A
  // binding that is not taken leaves its number with no path at all, never with its default one:
  // the user meant another device there. Returns a warning for each line not taken (a value that
  // is empty, relative or too long, a key that names no port, a second binding of a number), naming
  // the file and the line (Russian, UTF-8).
  std::vector<std::string> LoadBindings(const TMIniFile& ini);

 private:
  std::map<int, std::string> bindings_;
  std::set<int> refused_;
};

std::string DefaultPortPath(int n);

// "COM3": how port number n is named to the user and in the ini file.
std::string PortName(int n);
// "COM3 (/dev/ttyACM2)": port n with the device path it stands for.
std::string PortLabel(int n, const std::string& path);

}  // namespace platform

#pragma once
// What the station has done so far, and the lines it shows for each device and for the totals.

#include <optional>
#include <string>
#include <vector>

namespace cli {

struct StationTotals {
  int passed = 0;
  int failed = 0;
  // How long each device took, in the order they ended.
  std::vector<double> seconds;

  int Devices() const { return passed + failed; }
  // Good devices in percent of all; nothing before the first device.
  std::optional<double> YieldPercent() const;
  // The middle of the devices' times (the mean of the two middle ones for an even count).
  std::optional<double> MedianSeconds() const;
  // "МК 4: годных 3, брак 1, выход 75.0 %, медиана 12.3 с".
  std::string Text() const;
  // "Итого: МК 4, годных 3, брак 1, выход 75.0 %, медиана 12.3 с".
  std::string FinalLine() const;
};

// One device as the station ends with it.
struct DeviceVerdict {
  bool pass = false;
  std::string port;    // as the station names it
  std::string serial;  // the USB serial number; empty when the port has none
  double seconds = 0;
  // For a device that failed: what went wrong first, and the state it was left in (a sentence).
  std::string reason;
  std::string state;
};

// "ГОДЕН  /dev/ttyACM0  SIM0001  12.3 с", or "БРАК   ...  0.8 с  REASON STATE". `colour` marks
// the first word with bold green or red (a terminal that shows colour).
std::string VerdictLine(const DeviceVerdict& verdict, bool colour);

}  // namespace cli

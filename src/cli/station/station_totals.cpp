/*
 * Derives the running and final totals lines from the pass and fail counts and the run times, and
 * formats one device's verdict line. Text builds "МК N: …", with a dash when there are no devices
 * or no times. FinalLine reshapes that text behind the final prefix. VerdictLine pads and
 * optionally colours the verdict word, makes the port and serial safe for a terminal, and adds a
 * reason and state only to failures.
 */
#include "station/station_totals.h"

#include <algorithm>
#include <cstdio>

#include "station/station_texts.h"
#include "text_escape.h"

namespace cli {
namespace {

// One decimal place, for example 75 → "75.0".
std::string OneDecimal(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

}  // namespace

std::optional<double> StationTotals::YieldPercent() const {
  if (Devices() == 0) return std::nullopt;
  // For example, 3 passed of 4 devices gives 75.0.
  return 100.0 * passed / Devices();
}

std::optional<double> StationTotals::MedianSeconds() const {
  if (seconds.empty()) return std::nullopt;
  // Sorts a copy, so seconds keeps its recorded order.
  std::vector<double> sorted = seconds;
  std::sort(sorted.begin(), sorted.end());
  const size_t middle = sorted.size() / 2;
  // An even count averages the two middle values: {10, 12, 14, 20} gives (12 + 14) / 2 = 13.
  return sorted.size() % 2 == 1 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

std::string StationTotals::Text() const {
  const std::optional<double> yield = YieldPercent();
  const std::optional<double> median = MedianSeconds();
  return texts::kStationDevices + std::to_string(Devices()) + ": " + texts::kStationPassed +
         std::to_string(passed) + ", " + texts::kStationFailed + std::to_string(failed) + ", " +
         texts::kStationYield + (yield ? OneDecimal(*yield) + " %" : texts::kStationNone) + ", " +
         texts::kStationMedian + (median ? OneDecimal(*median) + " с" : texts::kStationNone);
}

std::string StationTotals::FinalLine() const {
  std::string text = Text();
  // "МК 4: ..." becomes "Итого: МК 4, ...".
  const size_t colon = text.find(':');
  // Text always contains ": " after the count, so the first colon is found; the space after it is
  // kept.
  return texts::kStationTotalsFinal + text.substr(0, colon) + "," + text.substr(colon + 1);
}

std::string VerdictLine(const DeviceVerdict& verdict, bool colour) {
  const std::string word = verdict.pass ? texts::kStationPass : texts::kStationFail;
  // Both words take the width of the longer one, so that the ports line up.
  const std::string pad = verdict.pass ? "" : " ";
  const std::string marked =
      colour ? (verdict.pass ? "\x1b[1;32m" : "\x1b[1;31m") + word + "\x1b[0m" : word;
  std::string line =
      marked + pad + "  " + platform::TerminalSafe(verdict.port) + "  " +
      (verdict.serial.empty() ? texts::kStationNoSerial : platform::TerminalSafe(verdict.serial)) +
      "  " + OneDecimal(verdict.seconds) + " с";
  // A pass line carries no reason or state.
  if (verdict.pass) return line;
  if (!verdict.reason.empty()) line += "  " + verdict.reason;
  if (!verdict.state.empty()) line += " " + verdict.state;
  return line;
}

}  // namespace cli

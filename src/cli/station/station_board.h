#pragma once
// Where the station's messages go: every port's lines, prefixed with the port, on standard error;
// each device's verdict line on standard output (on standard error with --json, whose standard
// output holds JSON lines only); and the running totals. On a terminal the totals, with the gauge
// of each port at work, stay on a status line at the bottom of standard error, which the other
// lines scroll above; elsewhere the totals are a line after each device and the gauges are "NN%"
// lines. Ports are added as they come (--port auto finds them while the station runs); every
// call may come from any port's thread.

#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "terminal/console.h"

namespace cli {

class StationBoard {
 public:
  struct Setup {
    std::FILE* messages = stderr;
    bool statusLine = false;  // messages go to a terminal: keep the status line at its bottom
    int terminalColumns = 80;
    bool quiet = false;  // --quiet: only errors among the ports' lines
    std::FILE* results = stdout;
    bool colour = false;  // the verdicts' first word in bold colour
    bool json = false;    // results carry JSON lines only
  };
  explicit StationBoard(const Setup& setup);
  ~StationBoard();
  StationBoard(const StationBoard&) = delete;
  StationBoard& operator=(const StationBoard&) = delete;

  // The console of the port named `label`, made at its first use; it lasts as long as the board.
  Console& PortConsole(const std::string& label);
  // A line of the station's own (not of a port).
  void Say(const std::string& text, TextKind kind);
  // A device's verdict line; `coloured` is the same line marked for a terminal.
  void Verdict(const std::string& plain, const std::string& coloured);
  // The running totals.
  void Totals(const std::string& text);
  // The last line: the totals, on the results (on messages with --json); the status line goes.
  void Final(const std::string& text);

 private:
  class PortLine;
  void WriteMessage(const std::string& text);
  void ClearStatus();
  void DrawStatus();
  void Gauge(const std::string& label, int percent);

  Setup setup_;
  std::mutex lock_;
  std::map<std::string, std::unique_ptr<PortLine>> ports_;
  std::map<std::string, int> gauges_;  // ports at work and their gauges, for the status line
  std::string totals_;
  bool statusShown_ = false;
};

}  // namespace cli

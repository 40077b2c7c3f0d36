#pragma once
// Gang mode: --port given several times runs the command on all those ports at once, one thread
// per port, each with its own link, serial port, clock and user interface, which is handed to
// that port's link and steps. The messages of each port go to a board: on a terminal one line per
// port redrawn in place (the port, its gauge and its last text), elsewhere (or with --trace or
// --quiet) lines prefixed with the port. When every port has ended, on a terminal each port that
// failed is named with its result and every error line it showed (the reason, the device's state,
// what to do next), wrapped to the terminal's width; then each port's results are printed under its
// name, then a summary table of port, result and time. The exit status is 0 only when every port
// succeeded, else the highest status of the ports (130 above 3 above 1).

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "run/port_run.h"
#include "terminal/console.h"

namespace cli {

class GangBoard {
 public:
  struct Setup {
    std::FILE* stream = stderr;
    bool inPlace = false;  // one line per port, redrawn in place (a terminal)
    int terminalColumns = 80;
    bool quiet = false;
  };
  GangBoard(const Setup& setup, std::vector<std::string> labels);
  ~GangBoard();
  GangBoard(const GangBoard&) = delete;
  GangBoard& operator=(const GangBoard&) = delete;

  Console& ConsoleOf(size_t port);

  // Once every port has ended with `statuses`: on a terminal, where each port had only its last
  // text on its line, each port that failed is named with its result and the error lines it showed,
  // wrapped, not cut. Elsewhere every error line was printed as it came, and nothing is added.
  void ShowFailures(const std::vector<int>& statuses);

 private:
  class PortConsole;
  void Update(size_t port, const std::string& text, TextKind kind, int percent);
  void Redraw();

  Setup setup_;
  std::vector<std::string> labels_;
  std::vector<std::unique_ptr<PortConsole>> consoles_;
  std::mutex lock_;
  bool drawn_ = false;
};

// Runs `perPort[i]` for every port at once; their consoles, result streams and JSON logs are set
// here. Returns the exit status of the whole run.
int RunGang(std::vector<RunSetup> perPort, const std::vector<std::string>& labels,
            const GangBoard::Setup& board, std::FILE* results, bool json);

// "выполнено", "сбой", "файл отклонён", ...: an exit status in the summary's words.
const char* ResultWord(int status);

// 0 when every status is 0, else the highest.
int WorstStatus(const std::vector<int>& statuses);

}  // namespace cli

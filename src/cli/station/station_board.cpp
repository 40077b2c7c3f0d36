/*
 * Gathers the station's output from every port thread onto two streams, the messages and the
 * results, under one mutex. Each public call takes lock_, and the private helpers assume it is
 * already held. WriteMessage erases the status line, prints the text and redraws the line, so
 * ordinary lines scroll above it. Each PortLine console is made once per label and kept in ports_;
 * it prefixes its label and sends its gauges back to the board. gauges_ and totals_ make up the
 * status line, and statusShown_ records whether that line is on screen.
 */
#include "station/station_board.h"

#include <algorithm>

#include "terminal/text_layout.h"

namespace cli {

// One port's console on the board.
class StationBoard::PortLine : public Console {
 public:
  PortLine(StationBoard& board, std::string label) : board_(board), label_(std::move(label)) {}
  void Line(const std::string& text, TextKind kind) override {
    // Same quiet rule as Say; the check is made before the lock so filtered lines cost nothing.
    if (board_.setup_.quiet && kind != TextKind::kError) return;
    const std::lock_guard<std::mutex> hold(board_.lock_);
    board_.WriteMessage(label_ + ": " + text);
  }
  void Gauge(int percent) override { board_.Gauge(label_, percent); }
  // A negative percent is the end marker: Gauge removes this port's entry from the status line.
  void EndGauge() override { board_.Gauge(label_, -1); }
  // Sent as an error so that it still shows under quiet.
  void LineAfterInterrupt(const std::string& text) override { Line(text, TextKind::kError); }

 private:
  StationBoard& board_;
  std::string label_;
};

StationBoard::StationBoard(const Setup& setup) : setup_(setup) {
  // With quiet, no status line is drawn, and Gauge then drops every percent.
  if (setup_.quiet) setup_.statusLine = false;
}

StationBoard::~StationBoard() {
  // Leaves the terminal without a half-drawn status line under the next prompt.
  const std::lock_guard<std::mutex> hold(lock_);
  ClearStatus();
}

Console& StationBoard::PortConsole(const std::string& label) {
  const std::lock_guard<std::mutex> hold(lock_);
  // operator[] inserts an empty pointer for a new label; nothing ever erases from ports_, so the
  // returned reference stays valid.
  std::unique_ptr<PortLine>& line = ports_[label];
  if (!line) line = std::make_unique<PortLine>(*this, label);
  return *line;
}

void StationBoard::Say(const std::string& text, TextKind kind) {
  if (setup_.quiet && kind != TextKind::kError) return;
  const std::lock_guard<std::mutex> hold(lock_);
  WriteMessage(text);
}

void StationBoard::Verdict(const std::string& plain, const std::string& coloured) {
  const std::lock_guard<std::mutex> hold(lock_);
  // JSON mode keeps the results stream for JSON only, so the plain verdict goes to messages
  // instead.
  if (setup_.json) {
    WriteMessage(plain);
    return;
  }
  ClearStatus();
  std::fputs(((setup_.colour ? coloured : plain) + "\n").c_str(), setup_.results);
  std::fflush(setup_.results);
  DrawStatus();
}

void StationBoard::Totals(const std::string& text) {
  const std::lock_guard<std::mutex> hold(lock_);
  // Stored even when not shown, so a later DrawStatus can use it.
  totals_ = text;
  if (setup_.statusLine) {
    DrawStatus();
  } else if (!setup_.quiet) {
    WriteMessage(text);
  }
}

void StationBoard::Final(const std::string& text) {
  const std::lock_guard<std::mutex> hold(lock_);
  ClearStatus();
  // Emptied so that any later redraw finds nothing to draw and leaves the final line alone.
  totals_.clear();
  gauges_.clear();
  std::FILE* out = setup_.json ? setup_.messages : setup_.results;
  std::fputs((text + "\n").c_str(), out);
  std::fflush(out);
}

void StationBoard::WriteMessage(const std::string& text) {
  ClearStatus();
  std::fputs((text + "\n").c_str(), setup_.messages);
  std::fflush(setup_.messages);
  DrawStatus();
}

void StationBoard::ClearStatus() {
  if (!statusShown_) return;
  // Carriage return, then erase the whole line.
  std::fputs("\r\x1b[2K", setup_.messages);
  std::fflush(setup_.messages);
  statusShown_ = false;
}

void StationBoard::DrawStatus() {
  if (!setup_.statusLine) return;
  std::string line;
  for (const auto& [label, percent] : gauges_) {
    line += label + " " + std::to_string(percent) + "%   ";
  }
  line += totals_;
  if (line.empty()) return;
  // No newline, so the cursor stays on this line; for example, 80 columns clip to 79, and never
  // below 20.
  std::fputs(("\r\x1b[2K" + ClipText(line, std::max(20, setup_.terminalColumns - 1))).c_str(),
             setup_.messages);
  std::fflush(setup_.messages);
  statusShown_ = true;
}

void StationBoard::Gauge(const std::string& label, int percent) {
  const std::lock_guard<std::mutex> hold(lock_);
  if (setup_.statusLine) {
    if (percent < 0) {
      gauges_.erase(label);
    } else {
      gauges_[label] = percent;
    }
    DrawStatus();
    return;
  }
  // Without a status line, each update becomes its own "label: NN%" line, and the end marker
  // prints nothing.
  if (percent < 0 || setup_.quiet) return;
  WriteMessage(label + ": " + std::to_string(percent) + "%");
}

}  // namespace cli

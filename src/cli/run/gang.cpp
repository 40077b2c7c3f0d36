/*
 * Runs one command on several ports at once, one thread per port, and gathers what each left
 * behind. Each thread writes its messages through its own PortConsole, which hands them to the
 * shared GangBoard; every Update takes the board's mutex, since all threads call it. The results
 * each port prints go to an in-memory stream of its own. Only after every thread has been joined
 * are the statuses combined: failures are listed, then either one JSON summary line or each port's
 * buffered results followed by a table.
 */
#include "run/gang.h"

#include <QJsonArray>
#include <QString>
#include <QThread>
#include <algorithm>
#include <cstdlib>

#include "step_ending.h"
#include "terminal/report_format.h"
#include "terminal/text_layout.h"

namespace cli {

// One port's console on the board.
class GangBoard::PortConsole : public Console {
 public:
  // `port_` is this console's index into the board's labels and consoles; a percent of -1 marks a
  // text line rather than a gauge tick.
  PortConsole(GangBoard& board, size_t port) : board_(board), port_(port) {}
  void Line(const std::string& text, TextKind kind) override {
    board_.Update(port_, text, kind, -1);
  }
  // Empty text with a percent of 0 or more makes Update change only the gauge, leaving the line's
  // text as it was.
  void Gauge(int percent) override { board_.Update(port_, {}, TextKind::kStep, percent); }
  // Nothing to close: the gauge stays until the next step's text resets percent to -1 in Update.
  void EndGauge() override {}
  void LineAfterInterrupt(const std::string& text) override {
    board_.Update(port_, text, TextKind::kError, -1);
  }

  // `text`, `percent` and `errors` are written in Update and read in Redraw and ShowFailures,
  // always under the board's lock.
  std::string text;
  int percent = -1;  // -1: no gauge shown
  // Every error line, in order: what ShowFailures says of a port that failed.
  std::vector<std::string> errors;

 private:
  GangBoard& board_;
  size_t port_;
};

// Cancelled shares the interrupted word; Failed and any ending the switch does not list fall
// through to "сбой".
const char* ResultWord(int status) {
  switch (boot::EndingOfStatus(status)) {
    case boot::Ending::Done:
      return "выполнено";
    case boot::Ending::Usage:
      return "ошибка вызова";
    case boot::Ending::FileRefused:
      return "файл отклонён";
    case boot::Ending::Interrupted:
    case boot::Ending::Cancelled:
      return "прервано";
    case boot::Ending::Failed:
      break;
  }
  return "сбой";
}

namespace {

// A stream in memory for one port's results, printed when every port has ended.
class MemoryStream {
 public:
  // `buffer_` and `size_` are declared before `file_`, so their defaults are set before
  // open_memstream writes to them. If the stream cannot be made, `file_` stays null.
  MemoryStream() : file_(open_memstream(&buffer_, &size_)) {}
  // Closing flushes, and may move the buffer one last time, so the buffer is freed only after
  // fclose.
  ~MemoryStream() {
    if (file_) std::fclose(file_);
    std::free(buffer_);
  }
  MemoryStream(const MemoryStream&) = delete;
  MemoryStream& operator=(const MemoryStream&) = delete;
  std::FILE* File() const { return file_; }
  // The flush brings `buffer_` and `size_` up to date with everything written so far.
  std::string Text() {
    std::fflush(file_);
    return std::string(buffer_, size_);
  }

 private:
  char* buffer_ = nullptr;
  size_t size_ = 0;
  std::FILE* file_;
};

}  // namespace

GangBoard::GangBoard(const Setup& setup, std::vector<std::string> labels)
    : setup_(setup), labels_(std::move(labels)) {
  for (size_t i = 0; i < labels_.size(); ++i) {
    // Console i reports as port i: the same index is used in labels_ and consoles_.
    consoles_.push_back(std::make_unique<PortConsole>(*this, i));
  }
  // Quiet shows only errors, and they are printed as lines prefixed with the port, never as a
  // redrawn block.
  if (setup_.quiet) setup_.inPlace = false;
}

GangBoard::~GangBoard() = default;

Console& GangBoard::ConsoleOf(size_t port) {
  return *consoles_.at(port);
}

void GangBoard::Update(size_t port, const std::string& text, TextKind kind, int percent) {
  const std::lock_guard<std::mutex> hold(lock_);
  PortConsole& console = *consoles_[port];
  // Errors are kept before the quiet filter, so ShowFailures can list them even when the line was
  // never shown.
  if (percent < 0 && kind == TextKind::kError) console.errors.push_back(text);
  if (percent >= 0) {
    console.percent = percent;
  } else {
    if (setup_.quiet && kind != TextKind::kError) return;
    console.text = text;
    // A new step starts without a gauge until it sets one.
    if (kind == TextKind::kStep) console.percent = -1;
  }
  if (setup_.inPlace) {
    Redraw();
    return;
  }
  // In quiet line mode gauge ticks print nothing; otherwise a tick prints as, for example,
  // "ttyUSB0: 45%".
  if (percent >= 0 && setup_.quiet) return;
  const std::string line =
      labels_[port] + ": " + (percent >= 0 ? std::to_string(percent) + "%" : text) + "\n";
  std::fputs(line.c_str(), setup_.stream);
  std::fflush(setup_.stream);
}

void GangBoard::Redraw() {
  // Label widths are counted in QString characters, not in bytes, so that labels in Cyrillic line
  // up.
  size_t labelWidth = 0;
  for (const std::string& label : labels_) {
    labelWidth = std::max(labelWidth, static_cast<size_t>(QString::fromStdString(label).size()));
  }
  std::string out;
  // Back to the first line of the block drawn before.
  if (drawn_) out += "\x1b[" + std::to_string(labels_.size()) + "A";
  for (size_t i = 0; i < labels_.size(); ++i) {
    const PortConsole& c = *consoles_[i];
    std::string line = labels_[i];
    line.append(labelWidth - static_cast<size_t>(QString::fromStdString(labels_[i]).size()), ' ');
    line += "  " + (c.percent >= 0 ? GaugeText(c.percent, 20) + "  " : std::string()) + c.text;
    // Each line is erased and clipped to one column short of the terminal, never below 20, so no
    // line wraps and the cursor-up count stays right.
    out += "\r\x1b[2K" + ClipText(line, std::max(20, setup_.terminalColumns - 1)) + "\n";
  }
  drawn_ = true;
  std::fputs(out.c_str(), setup_.stream);
  std::fflush(setup_.stream);
}

void GangBoard::ShowFailures(const std::vector<int>& statuses) {
  if (!setup_.inPlace) return;
  const std::lock_guard<std::mutex> hold(lock_);
  // As narrow as the board's lines, so that the terminal never wraps a line of its own accord.
  const int width = std::max(20, setup_.terminalColumns - 1);
  std::string out;
  for (size_t i = 0; i < labels_.size() && i < statuses.size(); ++i) {
    // Ports that succeeded are skipped; statuses are paired with labels by index, up to the
    // shorter of the two.
    if (statuses[i] == 0) continue;
    out += labels_[i] + ": " + std::to_string(statuses[i]) + " " + ResultWord(statuses[i]) + "\n";
    for (const std::string& error : consoles_[i]->errors) {
      // Each error is wrapped to width-2 so that, with its two-space indent, it fits the board's
      // width.
      for (const std::string& line : WrapText(error, width - 2, 2)) out += "  " + line + "\n";
    }
  }
  std::fputs(out.c_str(), setup_.stream);
  std::fflush(setup_.stream);
}

// For example {0, 3, 1} gives 3, and an empty list gives 0.
int WorstStatus(const std::vector<int>& statuses) {
  int worst = 0;
  for (int status : statuses) worst = std::max(worst, status);
  return worst;
}

int RunGang(std::vector<RunSetup> perPort, const std::vector<std::string>& labels,
            const GangBoard::Setup& boardSetup, std::FILE* results, bool json) {
  GangBoard board(boardSetup, labels);
  std::vector<std::unique_ptr<MemoryStream>> streams;
  std::vector<RunResult> ended(perPort.size());
  std::vector<std::unique_ptr<QThread>> threads;
  for (size_t i = 0; i < perPort.size(); ++i) {
    streams.push_back(std::make_unique<MemoryStream>());
    // `setup` and `ended[i]` are taken by reference into the thread; neither vector is resized
    // after the threads start, so the references stay valid until the joins.
    RunSetup& setup = perPort[i];
    setup.ui.console = &board.ConsoleOf(i);
    setup.ui.messagesOnTerminal = false;
    // A private stream per port keeps ports' results from interleaving; they are printed after the
    // join.
    setup.results = streams[i]->File();
    setup.tracePrefix = labels[i] + ": ";
    if (json) setup.ui.json = JsonLog(results, labels[i]);
    // The serial port, the link and the rest of the port's session are made on its thread.
    threads.emplace_back(
        QThread::create([&setup, &result = ended[i]] { result = RunOnce(setup); }));
    threads.back()->start();
  }
  // Every thread must have ended before `ended` or the streams are read.
  for (const std::unique_ptr<QThread>& thread : threads) thread->wait();

  std::vector<int> statuses;
  for (const RunResult& r : ended) statuses.push_back(r.status);
  const int worst = WorstStatus(statuses);
  board.ShowFailures(statuses);
  if (json) {
    QJsonArray ports;
    for (size_t i = 0; i < ended.size(); ++i) {
      ports.append(QJsonObject{{"port", QString::fromStdString(labels[i])},
                               {"status", ended[i].status},
                               {"seconds", qRound(ended[i].seconds * 1000) / 1000.0},
                               {"summary", QString::fromStdString(ended[i].summary)}});
    }
    // In JSON mode the buffered results and the table are not printed; the run ends with this
    // summary line.
    JsonLog(results, {}).Emit(Event("summary", {{"status", worst}, {"ports", ports}}));
    return worst;
  }
  for (size_t i = 0; i < ended.size(); ++i) {
    const std::string text = streams[i]->Text();
    // Each port's results appear under a "== label" heading; a port that printed nothing gets no
    // heading.
    if (!text.empty()) std::fputs(("== " + labels[i] + "\n" + text).c_str(), results);
  }
  std::vector<std::vector<std::string>> cells{{"Порт", "Результат", "Время", ""}};
  for (size_t i = 0; i < ended.size(); ++i) {
    char seconds[32];
    // One decimal place, for example 12.34 seconds becomes "12.3 с".
    std::snprintf(seconds, sizeof seconds, "%.1f с", ended[i].seconds);
    cells.push_back({labels[i], std::to_string(ended[i].status) + " " + ResultWord(ended[i].status),
                     seconds, ended[i].summary});
  }
  PrintTable(results, cells);
  return worst;
}

}  // namespace cli

#pragma once
// Where one run's messages go for a person to read: lines of text and the gauge of the current
// step. StreamConsole writes them to a stream (standard error); gang mode gives each port a console
// of its own on a shared board (gang.h).

#include <cstdio>
#include <string>

namespace cli {

enum class TextKind {
  kStep,   // the text of a progress window: what the step does now
  kNote,   // a line of the command line's own: the port used, a question answered
  kInfo,   // an information box of a step
  kError,  // an error box, a failure of the command line's own, what an interrupt left unfinished
};

class Console {
 public:
  virtual ~Console() = default;
  virtual void Line(const std::string& text, TextKind kind) = 0;
  // `text` in place of the line `old` when that was the last one written and it can be rewritten
  // (a terminal); else a new line.
  virtual void ReplaceLine(const std::string& old, const std::string& text, TextKind kind) {
    (void)old;
    Line(text, kind);
  }
  // The gauge of the current step, 0 to 100; called only when it changes.
  virtual void Gauge(int percent) = 0;
  // The progress window has gone: a gauge drawn in place is ended.
  virtual void EndGauge() = 0;
  // An error line after an interrupt: on a terminal it starts below the "^C" that the terminal has
  // echoed at the start of an empty line.
  virtual void LineAfterInterrupt(const std::string& text) = 0;
};

struct StreamConsoleSetup {
  std::FILE* stream = stderr;
  // A terminal gets a gauge drawn in place; anything else gets a "NN%" line per change.
  bool onTerminal = false;
  int terminalColumns = 80;  // for the width of the gauge
  bool quiet = false;        // errors only
};

class StreamConsole : public Console {
 public:
  explicit StreamConsole(const StreamConsoleSetup& setup) : setup_(setup) {}

  void Line(const std::string& text, TextKind kind) override;
  void ReplaceLine(const std::string& old, const std::string& text, TextKind kind) override;
  void Gauge(int percent) override;
  void EndGauge() override;
  void LineAfterInterrupt(const std::string& text) override;

 private:
  void WriteLine(const std::string& text);

  StreamConsoleSetup setup_;
  bool lineOpen_ = false;
  // The last line written was a gauge, ended when something else came.
  bool lastWasGauge_ = false;
  // The last line written whole, when nothing came after it.
  std::string lastLine_;
};

// "[#####-----]  50%": a bar of `width` characters and the percentage.
std::string GaugeText(int percent, int width);

// The width of the terminal that `stream` writes to; 0 when it is none.
int TerminalColumns(std::FILE* stream);

}  // namespace cli

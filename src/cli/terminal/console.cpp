#include "terminal/console.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>

namespace cli {

std::string GaugeText(int percent, int width) {
  const int filled = percent * width / 100;
  std::string text = "[";
  text.append(static_cast<size_t>(filled), '#');
  text.append(static_cast<size_t>(width - filled), '-');
  text += "] ";
  const std::string number = std::to_string(percent);
  text.append(number.size() < 3 ? 3 - number.size() : 0, ' ');
  return text + number + "%";
}

void StreamConsole::WriteLine(const std::string& text) {
  EndGauge();
  std::fputs((text + "\n").c_str(), setup_.stream);
  std::fflush(setup_.stream);
  lastWasGauge_ = false;
  lastLine_ = text;
}

namespace {

// Characters of UTF-8 text: what it takes on a terminal, for the texts of this program.
size_t Characters(const std::string& text) {
  size_t count = 0;
  for (const char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return count;
}

}  // namespace

void StreamConsole::ReplaceLine(const std::string& old, const std::string& text, TextKind kind) {
  // Up one row and clear it: only for a line that is the last one and took one row.
  if (setup_.onTerminal && !setup_.quiet && !lineOpen_ && !old.empty() && lastLine_ == old &&
      static_cast<int>(Characters(old)) < setup_.terminalColumns) {
    std::fputs("\033[1A\r\033[2K", setup_.stream);
    WriteLine(text);
    return;
  }
  Line(text, kind);
}

void StreamConsole::Line(const std::string& text, TextKind kind) {
  if (setup_.quiet && kind != TextKind::kError) return;
  WriteLine(text);
}

void StreamConsole::Gauge(int percent) {
  if (setup_.quiet) return;
  if (!setup_.onTerminal) {
    WriteLine(std::to_string(percent) + "%");
    return;
  }
  // The bar leaves room for the brackets, a space and the percentage, and stays narrower than the
  // terminal, so that "\r" always returns to the start of the same line.
  const int width = std::clamp(setup_.terminalColumns - 8, 10, 50);
  std::fputs(("\r" + GaugeText(percent, width)).c_str(), setup_.stream);
  std::fflush(setup_.stream);
  lineOpen_ = true;
  lastLine_.clear();
}

void StreamConsole::EndGauge() {
  if (!lineOpen_) return;
  std::fputc('\n', setup_.stream);
  std::fflush(setup_.stream);
  lineOpen_ = false;
  lastWasGauge_ = true;
}

void StreamConsole::LineAfterInterrupt(const std::string& text) {
  lastLine_.clear();
  // A gauge line ends behind the echo; any other line leaves the echo at the start of a new one.
  EndGauge();
  if (setup_.onTerminal && !lastWasGauge_) std::fputc('\n', setup_.stream);
  WriteLine(text);
}

int TerminalColumns(std::FILE* stream) {
  const int fd = ::fileno(stream);
  winsize size{};
  if (fd < 0 || !::isatty(fd) || ::ioctl(fd, TIOCGWINSZ, &size) != 0) return 0;
  return size.ws_col;
}

}  // namespace cli

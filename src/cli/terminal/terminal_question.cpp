#include "terminal/terminal_question.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <QString>
#include <cerrno>

#include "cli_texts.h"

namespace cli {
namespace {

// The terminal to ask on, closed when it goes (unless it is standard input).
class TerminalFd {
 public:
  TerminalFd() {
    fd_ = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd_ >= 0) {
      owned_ = true;
    } else if (::isatty(STDIN_FILENO)) {
      fd_ = STDIN_FILENO;
      writeFd_ = STDERR_FILENO;
    }
    if (owned_) writeFd_ = fd_;
  }
  ~TerminalFd() {
    if (owned_) ::close(fd_);
  }
  TerminalFd(const TerminalFd&) = delete;
  TerminalFd& operator=(const TerminalFd&) = delete;

  bool Valid() const { return fd_ >= 0; }
  int ReadFd() const { return fd_; }
  void Write(const std::string& text) const {
    size_t done = 0;
    while (done < text.size()) {
      const ssize_t n = ::write(writeFd_, text.data() + done, text.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;
      done += static_cast<size_t>(n);
    }
  }

 private:
  int fd_ = -1;
  int writeFd_ = -1;
  bool owned_ = false;
};

enum class LineResult { Line, End, Interrupted };

// Reads one line byte by byte, so that nothing after it is taken from the terminal.
LineResult ReadLine(int fd, int wakeFd, std::string& line) {
  line.clear();
  for (;;) {
    pollfd entries[2] = {{fd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
    const int n = ::poll(entries, wakeFd >= 0 ? 2 : 1, -1);
    if (n < 0) {
      if (errno == EINTR) continue;
      return LineResult::End;
    }
    if (wakeFd >= 0 && (entries[1].revents & POLLIN)) return LineResult::Interrupted;
    char c = 0;
    const ssize_t got = ::read(fd, &c, 1);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (got <= 0) return line.empty() ? LineResult::End : LineResult::Line;
    if (c == '\n') return LineResult::Line;
    line += c;
  }
}

}  // namespace

bool TerminalAvailable() {
  return TerminalFd().Valid();
}

std::optional<bool> ParseAnswer(const std::string& line) {
  const QString answer = QString::fromUtf8(line).trimmed().toLower();
  for (const char* yes : {"y", "yes", "д", "да"}) {
    if (answer == QString::fromUtf8(yes)) return true;
  }
  for (const char* no : {"n", "no", "н", "нет"}) {
    if (answer == QString::fromUtf8(no)) return false;
  }
  return std::nullopt;
}

std::optional<bool> AskOnTerminal(const std::string& question, int wakeFd) {
  const TerminalFd terminal;
  if (!terminal.Valid()) return std::nullopt;
  terminal.Write(question + "\n");
  std::string line;
  for (;;) {
    terminal.Write(texts::kYesNoPrompt);
    const LineResult result = ReadLine(terminal.ReadFd(), wakeFd, line);
    if (result != LineResult::Line) {
      // At the end of input the prompt's line is ended here; after an interrupt the caller says
      // what happened, below the terminal's "^C".
      if (result == LineResult::End) terminal.Write("\n");
      return std::nullopt;
    }
    if (const std::optional<bool> answer = ParseAnswer(line)) return answer;
  }
}

}  // namespace cli

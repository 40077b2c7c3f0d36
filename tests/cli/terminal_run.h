#pragma once
// pic32boot-cli run as on a technician's terminal: its standard output and standard error on a
// pseudo-terminal of a given width, read while it runs.

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <optional>

struct TerminalRun {
  std::optional<int> status;  // nothing when it did not end by itself within a minute
  QString text;               // what it wrote, with the terminal's "\r\n" as "\n"
};

inline TerminalRun RunOnTerminal(const QStringList& args, int columns) {
  TerminalRun run;
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
    run.text = "no pseudo-terminal could be opened";
    if (master >= 0) ::close(master);
    return run;
  }
  winsize size{};
  size.ws_row = 24;
  size.ws_col = static_cast<unsigned short>(columns);
  ::ioctl(master, TIOCSWINSZ, &size);
  const QString terminal = QString::fromLocal8Bit(::ptsname(master));

  QProcess process;
  process.setProgram(PIC32BOOT_CLI_PATH);
  process.setArguments(args);
  process.setStandardOutputFile(terminal);
  process.setStandardErrorFile(terminal);
  process.setStandardInputFile(QProcess::nullDevice());
  process.setChildProcessModifier([] { ::setsid(); });
  process.start();
  QByteArray bytes;
  const auto readSome = [&](int ms) {
    pollfd p{master, POLLIN, 0};
    if (::poll(&p, 1, ms) <= 0 || !(p.revents & POLLIN)) return false;
    char buffer[4096];
    const ssize_t n = ::read(master, buffer, sizeof buffer);
    if (n <= 0) return false;
    bytes.append(buffer, static_cast<int>(n));
    return true;
  };
  QElapsedTimer elapsed;
  elapsed.start();
  // Read while it runs: a terminal that nobody reads stops the program once its buffer is full.
  while (process.state() != QProcess::NotRunning && elapsed.elapsed() < 60000) {
    readSome(20);
    process.waitForFinished(0);
  }
  while (readSome(100)) {
  }
  if (process.state() != QProcess::NotRunning) {
    process.kill();
    process.waitForFinished(5000);
  } else if (process.exitStatus() == QProcess::NormalExit) {
    run.status = process.exitCode();
  }
  ::close(master);
  run.text = QString::fromUtf8(bytes).remove('\r');
  return run;
}

#pragma once
// pic32boot-cli run as a separate program for a test, in a session of its own: it has no
// controlling terminal, so a question finds no terminal to be asked on, as in a script or a
// service. Its standard input is closed. Unless the test names a --trace-dir, the trace files of
// failed runs go to a temporary folder of the test program, not beside the program.

#include <signal.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QThread>
#include <functional>
#include <optional>

#include "temp_dir.h"

class CliProcess {
 public:
  explicit CliProcess(const QStringList& args, const QString& program = PIC32BOOT_CLI_PATH) {
    process_.setProgram(program);
    process_.setArguments(
        args.contains("--trace-dir") ? args : QStringList{"--trace-dir", TraceFolder()} + args);
    process_.setChildProcessModifier([] { ::setsid(); });
    // Messages and progress come on standard error: waiting for output waits for them.
    process_.setReadChannel(QProcess::StandardError);
    process_.start();
    if (process_.waitForStarted(5000)) process_.closeWriteChannel();
  }
  ~CliProcess() {
    if (process_.state() != QProcess::NotRunning) {
      process_.kill();
      process_.waitForFinished(5000);
    }
  }
  CliProcess(const CliProcess&) = delete;
  CliProcess& operator=(const CliProcess&) = delete;

  // The exit status once the program has ended by itself within `ms`; nothing when it is still
  // running or was ended by a signal.
  std::optional<int> WaitForExit(int ms = 60000) {
    if (process_.state() != QProcess::NotRunning && !process_.waitForFinished(ms)) {
      return std::nullopt;
    }
    Collect();
    if (process_.exitStatus() != QProcess::NormalExit) return std::nullopt;
    return process_.exitCode();
  }

  // Waits until standard error holds `text`; false when the program ended or `ms` passed first.
  bool WaitForError(const QString& text, int ms = 10000) {
    QElapsedTimer elapsed;
    elapsed.start();
    for (;;) {
      Collect();
      if (err_.contains(text)) return true;
      const int left = ms - static_cast<int>(elapsed.elapsed());
      if (left <= 0 || process_.state() == QProcess::NotRunning) return false;
      process_.waitForReadyRead(left);
    }
  }

  void Signal(int signo) { ::kill(static_cast<pid_t>(process_.processId()), signo); }

  QString Out() {
    Collect();
    return out_;
  }
  QString Err() {
    Collect();
    return err_;
  }

  // Where trace files go when the test names no folder.
  static QString TraceFolder() {
    static const TempDir folder;
    return folder.QtPath();
  }

 private:
  void Collect() {
    out_ += QString::fromUtf8(process_.readAllStandardOutput());
    err_ += QString::fromUtf8(process_.readAllStandardError());
  }

  QProcess process_;
  QString out_;
  QString err_;
};

// Polls `done` every few milliseconds until it holds or `ms` have passed: for events that no
// descriptor announces, such as a line appearing in another program's log file.
inline bool WaitUntil(const std::function<bool()>& done, int ms = 10000) {
  QElapsedTimer elapsed;
  elapsed.start();
  while (!done()) {
    if (elapsed.elapsed() > ms) return false;
    QThread::msleep(5);
  }
  return true;
}

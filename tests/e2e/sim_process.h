#pragma once
// pic32boot-sim started as a separate program for a test: its pseudo-terminal path, and a clean
// stop by process id.

#include <QProcess>
#include <QString>
#include <QStringList>
#include <string>

class SimProcess {
 public:
  // Starts the simulator with `args` and waits for the "pty: PATH" line it prints first.
  explicit SimProcess(const QStringList& args) {
    process_.setProgram(PIC32BOOT_SIM_PATH);
    process_.setArguments(args);
    process_.start();
    if (!process_.waitForStarted(5000)) return;
    while (!process_.canReadLine() && process_.waitForReadyRead(5000)) {
    }
    const QString line = QString::fromUtf8(process_.readLine()).trimmed();
    if (line.startsWith("pty: ")) path_ = line.mid(5).toStdString();
  }
  ~SimProcess() { Stop(); }
  SimProcess(const SimProcess&) = delete;
  SimProcess& operator=(const SimProcess&) = delete;

  const std::string& PtyPath() const { return path_; }

  // Ends the simulator with SIGTERM and waits for it; its exit code, -1 when it did not end.
  int Stop() {
    if (process_.state() == QProcess::NotRunning) return process_.exitCode();
    process_.terminate();
    if (!process_.waitForFinished(5000)) {
      process_.kill();
      process_.waitForFinished(5000);
      return -1;
    }
    return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
  }

 private:
  QProcess process_;
  std::string path_;
};

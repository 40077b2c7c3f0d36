// The real program: a second copy ends at once without a word, and the first one ends cleanly on
// SIGTERM, saving its settings.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "IniFls.h"

namespace apptest {
namespace {

// A pseudo-terminal whose other end stands in for the device's port.
class PseudoTerminal {
 public:
  PseudoTerminal() : master_(::posix_openpt(O_RDWR | O_NOCTTY)) {
    if (master_ >= 0 && ::grantpt(master_) == 0 && ::unlockpt(master_) == 0) {
      if (const char* name = ::ptsname(master_)) path_ = name;
    }
  }
  ~PseudoTerminal() {
    if (master_ >= 0) ::close(master_);
  }
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;
  const std::string& Path() const { return path_; }

 private:
  int master_;
  std::string path_;
};

std::string ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

bool AnyFileStartingWith(const QString& folder, const QString& prefix) {
  return !QDir(folder).entryList({prefix + "*"}, QDir::Files | QDir::Hidden).isEmpty();
}

TEST(SingleInstance, SecondCopyEndsSilentlyAndTheFirstClosesCleanlyOnSigterm) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString name = QStringLiteral("pic32boot-once-%1").arg(QCoreApplication::applicationPid());
  const QString program = QDir(dir.path()).filePath(name);
  ASSERT_TRUE(QFile::copy(QStringLiteral(PIC32BOOT_PROGRAM), program));
  const QString runtime = QDir(dir.path()).filePath("runtime");
  ASSERT_TRUE(QDir().mkpath(runtime));
  ::chmod(runtime.toLocal8Bit().constData(), 0700);

  PseudoTerminal port;
  ASSERT_FALSE(port.Path().empty());
  const QString iniPath = program + ".ini";
  {
    QFile ini(iniPath);
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write(QByteArray::fromStdString("[Ports]\r\nCOM1=" + port.Path() +
                                        "\r\n[RS232]\r\nPort=1\r\n[Common]\r\nAuto=1\r\n"));
  }

  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("QT_QPA_PLATFORM", "offscreen");
  environment.insert("XDG_RUNTIME_DIR", runtime);

  QProcess first;
  first.setProcessEnvironment(environment);
  first.start(program, {});
  ASSERT_TRUE(first.waitForStarted(30000));
  // The first copy holds its single-instance lock from its start on.
  for (int turn = 0; turn < 1500 && !AnyFileStartingWith(runtime, name); ++turn) {
    ASSERT_FALSE(first.waitForFinished(20)) << "the first copy ended on its own";
  }
  ASSERT_TRUE(AnyFileStartingWith(runtime, name));
  const std::string iniBefore = ReadAll(iniPath);

  QProcess second;
  second.setProcessEnvironment(environment);
  second.start(program, {});
  ASSERT_TRUE(second.waitForFinished(30000));
  EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second.exitCode(), 0);
  EXPECT_EQ(second.readAllStandardOutput().toStdString(), "");
  EXPECT_EQ(second.readAllStandardError().toStdString(), "");
  EXPECT_EQ(ReadAll(iniPath), iniBefore);
  EXPECT_EQ(first.state(), QProcess::Running);

  first.terminate();
  const bool ended = first.waitForFinished(30000);
  if (!ended) first.kill();
  ASSERT_TRUE(ended);
  EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(first.exitCode(), 0);
  const platform::TMIniFile ini(iniPath.toStdString());
  EXPECT_EQ(ini.ReadValue("Common", "Auto").value_or("<none>"), "0");
  EXPECT_EQ(ini.ReadValue("RS232", "Port").value_or("<none>"), "1");
  EXPECT_TRUE(ini.ReadValue("MainWindow", "Width").has_value());
}

}  // namespace
}  // namespace apptest

// One running copy per program file name and user: where the lock lives, the lock itself in one
// process, and the real program: a second copy ends at once without a word, the first one ends
// cleanly on SIGTERM, saving its settings, and a start without XDG_RUNTIME_DIR prints no warning
// about it.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <memory>

#include "IniFls.h"
#include "qt_platform.h"
#include "temp_dir.h"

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

mode_t ModeOf(const QString& path) {
  struct stat info {};
  return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

// ---- Where the lock lives ----

struct LockPathCase {
  const char* name;
  const char* program1;
  uid_t uid1;
  const char* program2;
  uid_t uid2;
  const char* runtimeDir;  // "" : XDG_RUNTIME_DIR unset
  bool samePath;
};

void PrintTo(const LockPathCase& c, std::ostream* os) {
  *os << c.name;
}

class InstanceLockPathTest : public ::testing::TestWithParam<LockPathCase> {};

TEST_P(InstanceLockPathTest, OneLockPerProgramFileNameAndUser) {
  const LockPathCase& c = GetParam();
  const QString runtime = QString::fromUtf8(c.runtimeDir);
  const QString first = platform::InstanceLockPath(c.program1, c.uid1, runtime);
  const QString second = platform::InstanceLockPath(c.program2, c.uid2, runtime);
  EXPECT_EQ(first == second, c.samePath) << first.toStdString() << " / " << second.toStdString();

  for (const QString& path : {first, second}) {
    const QString folder = QFileInfo(path).path();
    if (runtime.isEmpty()) {
      // A folder of the user's own inside the temporary folder, not the shared folder itself.
      EXPECT_EQ(QFileInfo(folder).path(), QDir::tempPath()) << path.toStdString();
    } else {
      EXPECT_EQ(folder, runtime) << path.toStdString();
    }
  }
  if (runtime.isEmpty()) {
    const bool sameUser = c.uid1 == c.uid2;
    EXPECT_EQ(QFileInfo(first).path() == QFileInfo(second).path(), sameUser);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InstanceLockPathTest,
    ::testing::Values(LockPathCase{"SameProgramSameUser", "/opt/x/pic32boot", 1000,
                                   "/opt/x/pic32boot", 1000, "", true},
                      LockPathCase{"SameFileNameInAnotherFolder", "/opt/x/pic32boot", 1000,
                                   "/home/u/pic32boot", 1000, "", true},
                      LockPathCase{"AnotherUserWithoutRuntimeDir", "/opt/x/pic32boot", 1000,
                                   "/opt/x/pic32boot", 1001, "", false},
                      LockPathCase{"AnotherUserInSharedRuntimeDir", "/opt/x/pic32boot", 1000,
                                   "/opt/x/pic32boot", 0, "/run/shared", false},
                      LockPathCase{"AnotherProgram", "/opt/x/pic32boot", 1000,
                                   "/opt/x/pic32boot-cli", 1000, "", false},
                      LockPathCase{"AnotherProgramInRuntimeDir", "/opt/x/pic32boot", 1000,
                                   "/opt/x/pic32boot2", 1000, "/run/user/1000", false},
                      LockPathCase{"SameProgramSameUserInRuntimeDir", "/opt/x/pic32boot", 1000,
                                   "/opt/y/pic32boot", 1000, "/run/user/1000", true}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- The lock in one process ----

struct LockCase {
  const char* name;
  const char* program2;
  uid_t uid2;  // the first copy runs as user 1000
  bool secondIsFirst;
};

void PrintTo(const LockCase& c, std::ostream* os) {
  *os << c.name;
}

class SingleInstanceLock : public ::testing::TestWithParam<LockCase> {};

TEST_P(SingleInstanceLock, OnlyTheSameProgramOfTheSameUserIsStopped) {
  const LockCase& c = GetParam();
  TempDir runtime;
  {
    const platform::SingleInstance first("/opt/x/pic32boot", 1000, runtime.QtPath());
    ASSERT_TRUE(first.IsFirst());
    const platform::SingleInstance second(c.program2, c.uid2, runtime.QtPath());
    EXPECT_EQ(second.IsFirst(), c.secondIsFirst);
  }
  // Both have gone and released what they held.
  const platform::SingleInstance again(c.program2, c.uid2, runtime.QtPath());
  EXPECT_TRUE(again.IsFirst());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SingleInstanceLock,
    ::testing::Values(LockCase{"SameProgramSameUser", "/opt/x/pic32boot", 1000, false},
                      LockCase{"SameFileNameElsewhere", "/home/u/pic32boot", 1000, false},
                      LockCase{"AnotherUser", "/opt/x/pic32boot", 1001, true},
                      LockCase{"AnotherProgram", "/opt/x/pic32boot-cli", 1000, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SingleInstanceLockFolder, AnUnusableFolderDoesNotStopTheProgram) {
  TempDir dir;
  const QString file = QDir(dir.QtPath()).filePath("file");
  {
    QFile plain(file);
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
  }
  // A folder below a plain file can never be made.
  const platform::SingleInstance instance("/opt/x/pic32boot", ::getuid(), file + "/runtime");
  EXPECT_TRUE(instance.IsFirst());
}

// ---- The private fallback folder ----

enum class Before { Nothing, OpenFolder, PrivateFolder, LinkToFolder, PlainFile };

struct PrivateFolderCase {
  const char* name;
  Before before;
  bool accepted;
};

void PrintTo(const PrivateFolderCase& c, std::ostream* os) {
  *os << c.name;
}

class PrivateFolder : public ::testing::TestWithParam<PrivateFolderCase> {};

TEST_P(PrivateFolder, IsAFolderOfThisUserWithMode0700) {
  const PrivateFolderCase& c = GetParam();
  TempDir dir;
  const QString path = QDir(dir.QtPath()).filePath("runtime");
  const QString elsewhere = QDir(dir.QtPath()).filePath("elsewhere");
  const QByteArray native = QFile::encodeName(path);
  switch (c.before) {
    case Before::Nothing:
      break;
    case Before::OpenFolder:
    case Before::PrivateFolder:
      ASSERT_EQ(::mkdir(native.constData(), 0700), 0);
      ASSERT_EQ(::chmod(native.constData(), c.before == Before::OpenFolder ? 0755 : 0700), 0);
      break;
    case Before::LinkToFolder:
      ASSERT_TRUE(QDir().mkpath(elsewhere));
      ASSERT_EQ(::chmod(QFile::encodeName(elsewhere).constData(), 0700), 0);
      ASSERT_TRUE(QFile::link(elsewhere, path));
      break;
    case Before::PlainFile: {
      QFile plain(path);
      ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
      break;
    }
  }

  EXPECT_EQ(platform::MakePrivateFolder(path), c.accepted);
  if (c.accepted) {
    EXPECT_TRUE(QFileInfo(path).isDir());
    EXPECT_EQ(ModeOf(path), mode_t{0700});
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PrivateFolder,
    ::testing::Values(PrivateFolderCase{"Created", Before::Nothing, true},
                      PrivateFolderCase{"OpenFolderClosed", Before::OpenFolder, true},
                      PrivateFolderCase{"PrivateFolderKept", Before::PrivateFolder, true},
                      PrivateFolderCase{"LinkRefused", Before::LinkToFolder, false},
                      PrivateFolderCase{"PlainFileRefused", Before::PlainFile, false}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- The real program ----

// A copy of the program under a name of its own in a temporary folder, with an ini file beside
// it that binds port 1 to a pseudo-terminal.
class ProgramCopy {
 public:
  ProgramCopy()
      : name_(QStringLiteral("pic32boot-once-%1").arg(QCoreApplication::applicationPid())) {}

  // Call once, under ASSERT_NO_FATAL_FAILURE.
  void Make() {
    program_ = QDir(dir_.QtPath()).filePath(name_);
    ASSERT_TRUE(QFile::copy(QStringLiteral(PIC32BOOT_PROGRAM), program_));
    ASSERT_FALSE(port_.Path().empty());
    QFile ini(IniPath());
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write(QByteArray::fromStdString("[Ports]\r\nCOM1=" + port_.Path() +
                                        "\r\n[RS232]\r\nPort=1\r\n[Common]\r\nAuto=1\r\n"));
  }

  // A new folder inside the temporary one.
  QString Folder(const QString& leaf, mode_t mode) const {
    const QString path = QDir(dir_.QtPath()).filePath(leaf);
    if (QDir().mkpath(path)) ::chmod(QFile::encodeName(path).constData(), mode);
    return path;
  }

  const QString& Name() const { return name_; }
  const QString& Program() const { return program_; }
  QString IniPath() const { return program_ + ".ini"; }

 private:
  TempDir dir_;
  QString name_;
  QString program_;
  PseudoTerminal port_;
};

// Waits until the running `process` has made a file whose name starts with `prefix` somewhere
// under `folder`, and returns its path; empty when the process ended first or nothing came.
QString WaitForFile(QProcess& process, const QString& folder, const QString& prefix) {
  for (int turn = 0; turn < 1500; ++turn) {
    QDirIterator found(folder, {prefix + "*"}, QDir::Files | QDir::Hidden,
                       QDirIterator::Subdirectories);
    if (found.hasNext()) return found.next();
    if (process.waitForFinished(20)) return QString();
  }
  return QString();
}

// Ends `process` as the desktop would on log-out; true when it ended on its own then.
bool Terminate(QProcess& process) {
  process.terminate();
  const bool ended = process.waitForFinished(30000);
  if (!ended) {
    process.kill();
    process.waitForFinished(30000);
  }
  return ended;
}

TEST(SingleInstance, SecondCopyEndsSilentlyAndTheFirstClosesCleanlyOnSigterm) {
  ProgramCopy copy;
  ASSERT_NO_FATAL_FAILURE(copy.Make());
  const QString runtime = copy.Folder("runtime", 0700);

  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("QT_QPA_PLATFORM", "offscreen");
  environment.insert("XDG_RUNTIME_DIR", runtime);

  QProcess first;
  first.setProcessEnvironment(environment);
  first.start(copy.Program(), {});
  ASSERT_TRUE(first.waitForStarted(30000));
  // The first copy holds its single-instance lock from its start on.
  ASSERT_FALSE(WaitForFile(first, runtime, copy.Name()).isEmpty())
      << "no lock; the first copy " << (first.state() == QProcess::Running ? "runs" : "ended");
  const std::string iniBefore = ReadAll(copy.IniPath());

  QProcess second;
  second.setProcessEnvironment(environment);
  second.start(copy.Program(), {});
  ASSERT_TRUE(second.waitForFinished(30000));
  EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second.exitCode(), 0);
  EXPECT_EQ(second.readAllStandardOutput().toStdString(), "");
  EXPECT_EQ(second.readAllStandardError().toStdString(), "");
  EXPECT_EQ(ReadAll(copy.IniPath()), iniBefore);
  EXPECT_EQ(first.state(), QProcess::Running);

  ASSERT_TRUE(Terminate(first));
  EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(first.exitCode(), 0);
  const platform::TMIniFile ini(copy.IniPath().toStdString());
  EXPECT_EQ(ini.ReadValue("Common", "Auto").value_or("<none>"), "0");
  EXPECT_EQ(ini.ReadValue("RS232", "Port").value_or("<none>"), "1");
  EXPECT_TRUE(ini.ReadValue("MainWindow", "Width").has_value());
}

TEST(SingleInstance, WithoutRuntimeDirTheProgramStartsQuietlyWithAPrivateLockFolder) {
  ProgramCopy copy;
  ASSERT_NO_FATAL_FAILURE(copy.Make());
  // The program's temporary folder, where its fallback runtime folder goes.
  const QString temporary = copy.Folder("tmp", 0777);

  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.remove("XDG_RUNTIME_DIR");
  environment.insert("QT_QPA_PLATFORM", "offscreen");
  environment.insert("TMPDIR", temporary);

  QProcess program;
  program.setProcessEnvironment(environment);
  program.start(copy.Program(), {});
  ASSERT_TRUE(program.waitForStarted(30000));
  // The lock is taken once QApplication has started, where Qt would have warned.
  const QString lock = WaitForFile(program, temporary, copy.Name());
  const bool locked = !lock.isEmpty();
  const QString folder = QFileInfo(lock).path();

  // The first copy releases the start-up messages it held before its window runs; a clean end on
  // SIGTERM shows it got there.
  ASSERT_TRUE(Terminate(program));
  const std::string errors = program.readAllStandardError().toStdString();
  ASSERT_TRUE(locked) << "no lock file; standard error:\n" << errors;
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program.exitCode(), 0);
  EXPECT_EQ(errors.find("XDG_RUNTIME_DIR"), std::string::npos) << errors;

  // The lock sits in a folder of this user's alone, not in the shared temporary folder.
  EXPECT_NE(QDir(folder), QDir(temporary)) << lock.toStdString();
  EXPECT_EQ(ModeOf(folder), mode_t{0700}) << folder.toStdString();
}

}  // namespace
}  // namespace apptest

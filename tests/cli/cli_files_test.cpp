// pic32boot-cli and the files around it: a file named on the command line that is no file of its
// kind is refused with status 3 before the port is touched; an installed copy writes its backups
// and trace files into the per-user folder, a portable one beside itself; a backup folder that
// every user may write without the sticky bit is refused.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include "../support/hostile_files.h"
#include "sim_fixture.h"

namespace {

// A command that reads a file the user names: "FILE" stands for the file, "PTY" for the
// simulator's port. Each gets a FIFO, and a sparse file one byte over `cap` when it has one.
struct FileCommand {
  QStringList args;
  const char* extension;
  uint64_t cap;  // the longest file of its kind, in bytes; 0: the FIFO alone
};

TEST_F(CliAgainstSimulator, AFifoOrAFileOverItsCapIsRefusedWithStatus3BeforeAnythingIsSent) {
  StartSim({"--power-delay", "0"});
  const FileCommand commands[] = {
      {{"--port", "PTY", "upload", "FILE"}, ".rom", 536875007},
      {{"--port", "PTY", "restore", "--yes", "--verify", "FILE"}, ".brev", 65506},
      {{"inspect", "FILE"}, ".brev", 65506},
      {{"diff", "FILE", "FILE"}, ".brev", 0},
      {{"--port", "PTY", "load240", "FILE", "--clock", "7372800", "--type", "663"},
       ".bin",
       16777471},
      {{"--port", "PTY", "load241", "FILE", "--type", "65", "--variant", "3"}, ".bin", 25167359},
  };
  for (const FileCommand& command : commands) {
    struct Refused {
      QString file;
      std::string reason;
    };
    std::vector<Refused> files{{Path(QString("fifo") + command.extension), kFifoText}};
    if (!QFileInfo::exists(files[0].file)) {
      ASSERT_TRUE(MakeFifo(files[0].file.toStdString()));
    }
    if (command.cap > 0) {
      const QString huge = Path("huge" + QString::number(command.cap) + command.extension);
      ASSERT_TRUE(MakeSparseFile(huge.toStdString(), command.cap + 1));
      files.push_back({huge, OverCapText(command.cap + 1, command.cap)});
    }
    for (const Refused& refused : files) {
      SCOPED_TRACE(command.args.join(' ').toStdString() + " " + refused.file.toStdString());
      QStringList args = command.args;
      args.replaceInStrings(QRegularExpression("^FILE$"), refused.file);
      args.replaceInStrings(QRegularExpression("^PTY$"), pty_);
      CliProcess cli(args);
      EXPECT_EQ(cli.WaitForExit(), 3);
      EXPECT_TRUE(cli.Err().contains(QString::fromStdString(
          "Не могу прочитать файл " + refused.file.toStdString() + " (" + refused.reason + ").\n")))
          << cli.Err().toStdString();
    }
  }
  EXPECT_TRUE(Sent().empty());
}

// A .rom that is no whole 4096-byte blocks and the 7-byte trailer (only the trailer, a block cut
// short) is refused with its length before anything is sent: an upload of it would write nothing
// new, or drop the cut block in silence, and still mark the settings for the reset.
TEST_F(CliAgainstSimulator,
       AFirmwareFileOfNoWholeBlocksIsRefusedWithItsLengthBeforeAnythingIsSent) {
  StartSim({"--power-delay", "0"});
  QFile whole(MakeRom("whole.rom", 2));
  ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
  const QByteArray bytes = whole.readAll();
  struct Cut {
    const char* name;
    QByteArray bytes;
    const char* says;
  };
  const Cut cuts[] = {
      {"trailer.rom", bytes.right(7),
       "Файл прошивки повреждён или обрезан: его длина 7, в нём нет ни одного целого блока по "
       "4096 байт перед 7 байтами окончания; длина файла прошивки — не меньше 4103."},
      {"cut.rom", bytes.left(5000) + bytes.right(7),
       "Файл прошивки повреждён или обрезан: его длина 5007, а должна быть целым числом блоков по "
       "4096 байт и 7 байт окончания: например, 4103 или 8199."},
  };
  for (const Cut& cut : cuts) {
    QFile file(Path(cut.name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(cut.bytes), cut.bytes.size());
    file.close();
    for (const QStringList& args :
         {QStringList{"--port", pty_, "upload", file.fileName()},
          QStringList{"--port", pty_, "service", "--yes", file.fileName()},
          QStringList{"inspect", file.fileName()}}) {
      SCOPED_TRACE(args.join(' ').toStdString());
      CliProcess cli(args);
      EXPECT_EQ(cli.WaitForExit(), 3);
      EXPECT_TRUE(cli.Err().contains(QString::fromUtf8(cut.says))) << cli.Err().toStdString();
    }
  }
  EXPECT_TRUE(Sent().empty());
}

// Sets an environment variable for the programs a test starts, and puts the old value back on
// every way out, an ASSERT's early return included.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const char* name, const QByteArray& value)
      : name_(name), saved_(qgetenv(name)) {
    qputenv(name, value);
  }
  ~ScopedEnvironment() {
    if (saved_.isNull()) {
      qunsetenv(name_);
    } else {
      qputenv(name_, saved_);
    }
  }
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  const char* name_;
  QByteArray saved_;
};

TEST_F(CliAgainstSimulator, AnInstalledCopyWritesIntoThePerUserFolderAPortableOneBesideItself) {
  StartSim({"--power-delay", "0"});
  const ScopedEnvironment dataHome("XDG_DATA_HOME", Path("user-data").toUtf8());
  struct Case {
    const char* folder;
    bool installed;
  } cases[] = {{"portable/bin", false}, {"installed/bin", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    const QString program = CopyProgramInto(c.folder);
    if (c.installed) {
      ASSERT_TRUE(QDir().mkpath(Path("installed/share/pic32boot")));
      WriteAll(Path("installed/share/pic32boot/installed"), "");
    }
    // A backup, and a failed run's trace file (no --trace-dir: where the backups go).
    CliProcess backup({"backup", "--port", pty_}, program);
    ASSERT_EQ(backup.WaitForExit(), 0) << backup.Err().toStdString();
    CliProcess failed({"--trace-dir", "", "--wait", "0.3", "--port", Path("absent"), "info"},
                      program);
    EXPECT_EQ(failed.WaitForExit(), 1) << failed.Err().toStdString();

    const QString expected =
        c.installed ? Path("user-data/pic32boot") : QFileInfo(Path(c.folder)).absoluteFilePath();
    EXPECT_EQ(QFileInfo(backup.Out().trimmed()).absolutePath(), expected);
    EXPECT_EQ(QDir(expected).entryList({"trace_*.log"}, QDir::Files).size(), 1)
        << failed.Err().toStdString();
    // The installed copy's own folder holds the program and nothing else.
    if (c.installed) {
      EXPECT_EQ(QDir(Path(c.folder)).entryList(QDir::Files), QStringList{"pic32boot-cli"});
    }
  }
}

TEST_F(CliAgainstSimulator, ABackupFolderThatEveryoneMayWriteWithoutTheStickyBitIsRefused) {
  StartSim({"--power-delay", "0"});
  struct Case {
    const char* folder;
    mode_t mode;
    int status;
  } cases[] = {{"shared", 0777, 3}, {"sticky", 01777, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    const QString folder = Path(c.folder);
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_EQ(::chmod(folder.toUtf8().constData(), c.mode), 0);
    CliProcess cli({"backup", "--port", pty_, "--dir", folder});
    EXPECT_EQ(cli.WaitForExit(), c.status) << cli.Err().toStdString();
    if (c.status == 3) {
      EXPECT_TRUE(cli.Err().contains(
          "Не могу сохранить настройки: в папку " + folder +
          " может писать любой пользователь, а бита sticky у неё нет — чужой пользователь мог бы "
          "подменить или удалить файл.\n"))
          << cli.Err().toStdString();
      EXPECT_TRUE(QDir(folder).isEmpty());
      EXPECT_TRUE(Sent().empty());
    } else {
      EXPECT_EQ(QDir(folder).entryList({"*.brev"}, QDir::Files).size(), 1);
    }
  }
}

}  // namespace

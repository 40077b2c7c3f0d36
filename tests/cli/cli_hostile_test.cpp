// pic32boot-cli on a hostile or unlucky computer, end to end against the simulated device: wrong
// things named as ports, names with control characters or bytes that are not UTF-8, a port that
// another program has open without a lock, an ini file with a byte-order mark or lines that are
// not taken, a copy in a folder others control, a backup folder of another user's, results that
// cannot be written, a record with a huge line, no home folder.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcessEnvironment>
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "captured.h"
#include "command_line.h"
#include "fake_usb.h"
#include "sim_fixture.h"

namespace {

struct ProgramRun {
  std::optional<int> status;  // nothing: it did not end by itself
  QString out;
  QString err;
};

// Runs `program` (pic32boot-cli, or a shell that starts it) to its end in a session of its own,
// with standard input closed, the environment `env`, and standard output into `outFile` when one
// is named.
ProgramRun RunProgram(const QString& program, const QStringList& args,
                      const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment(),
                      const QString& outFile = {}) {
  QProcess process;
  process.setProgram(program);
  process.setArguments(args);
  process.setProcessEnvironment(env);
  process.setChildProcessModifier([] { ::setsid(); });
  if (!outFile.isEmpty()) process.setStandardOutputFile(outFile);
  process.start();
  ProgramRun run;
  if (!process.waitForStarted(5000)) return run;
  process.closeWriteChannel();
  if (!process.waitForFinished(60000)) {
    process.kill();
    process.waitForFinished(5000);
    return run;
  }
  run.out = QString::fromUtf8(process.readAllStandardOutput());
  run.err = QString::fromUtf8(process.readAllStandardError());
  if (process.exitStatus() == QProcess::NormalExit) run.status = process.exitCode();
  return run;
}

// The command line in this process, with arguments given as bytes (a name that is not UTF-8
// cannot pass through a QString).
struct InProcessRun {
  int status;
  std::string out;
  std::string err;
};

InProcessRun RunBytes(const std::vector<std::string>& args) {
  std::vector<const char*> argv{"pic32boot-cli"};
  for (const std::string& a : args) argv.push_back(a.c_str());
  const FakeUsb usb;
  Captured out;
  Captured err;
  const int status = cli::RunCommandLine(static_cast<int>(argv.size()), argv.data(),
                                         cli::CliEnvironment{out.File(), err.File(), &usb});
  return {status, out.Text(), err.Text()};
}

bool HasControlBytes(const QString& text) {
  for (const QChar c : text) {
    if (c.unicode() < 0x20 && c != '\n') return true;
  }
  return false;
}

std::vector<std::string> NamesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

using CliHostile = CliAgainstSimulator;

// Only a serial line is a port: anything else ends at once with status 2 and says what it is,
// before anything is opened for writing; a path that does not exist yet is still waited for.
TEST_F(CliHostile, SomethingThatIsNoSerialLineIsRefusedAsAPort) {
  StartSim({"--power-delay", "0"});
  WriteAll(Path("notes.txt"), "keep me");
  ASSERT_TRUE(QDir().mkpath(Path("folder")));
  const QString program = CopyProgramInto("bin");
  WriteAll(Path("bin/pic32boot.ini"), "[Ports]\r\nCOM1=/dev/console\r\n");
  struct Case {
    const char* name;
    QString port;
    int status;
    QString said;
  };
  const std::vector<Case> cases = {
      {"the system console", "/dev/console", 2,
       "/dev/console — не последовательный порт (это системная консоль)."},
      {"the controlling terminal", "/dev/tty", 2,
       "/dev/tty — не последовательный порт (это управляющий терминал)."},
      {"the pty multiplexer", "/dev/ptmx", 2,
       "/dev/ptmx — не последовательный порт (это мультиплексор псевдотерминалов)."},
      {"/dev/null", "/dev/null", 2,
       "/dev/null — не последовательный порт (это устройство, а не терминал)."},
      {"a regular file", Path("notes.txt"), 2,
       Path("notes.txt") + " — не последовательный порт (это обычный файл)."},
      {"a folder", Path("folder"), 2, Path("folder") + " — не последовательный порт (это папка)."},
      {"a number bound to the console", "1", 2,
       "/dev/console — не последовательный порт (это системная консоль)."},
      {"nothing there yet", Path("ttyACM9"), 1, "пока не найден — ожидаю подключения МК."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ProgramRun run = RunProgram(program, {"--trace-dir", CliProcess::TraceFolder(), "--wait",
                                                "0.3", "--port", c.port, "info"});
    EXPECT_EQ(run.status, c.status) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(c.said)) << run.err.toStdString();
  }
  EXPECT_EQ(ReadAll(Path("notes.txt")), "keep me");
}

// Names with escape sequences (colours, OSC 52 that writes the clipboard, BEL) or a newline reach
// neither standard output nor standard error raw; the backup's path stays one line for a script.
TEST_F(CliHostile, NamesWithControlCharactersAreEscapedWhereverTheyArePrinted) {
  StartSim({"--power-delay", "0"});
  const QString hostile = "x\x1b[31mred\x1b]52;c;cm0gLXJmIH4=\x07\nline";
  const QString folder = Path(hostile);
  const QString escaped = Path("x\\x1B[31mred\\x1B]52;c;cm0gLXJmIH4=\\x07\\x0Aline");

  CliProcess backup({"backup", "--port", pty_, "--dir", folder});
  ASSERT_EQ(backup.WaitForExit(), 0) << backup.Err().toStdString();
  const QStringList lines = backup.Out().split('\n', Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 1) << backup.Out().toStdString();
  EXPECT_TRUE(lines[0].startsWith(escaped + "/")) << lines[0].toStdString();
  EXPECT_EQ(QDir(folder).entryList({"*.brev"}, QDir::Files).size(), 1);
  EXPECT_FALSE(HasControlBytes(backup.Err())) << backup.Err().toStdString();

  // The file's name in inspect's report, and in the message that refuses a file.
  const QString brev = folder + "/" + QDir(folder).entryList({"*.brev"}, QDir::Files).front();
  const QString named = Path("a\x1b]0;owned\x07.brev");
  ASSERT_TRUE(QFile::copy(brev, named));
  CliProcess inspect({"inspect", named});
  EXPECT_EQ(inspect.WaitForExit(), 0) << inspect.Err().toStdString();
  EXPECT_TRUE(inspect.Out().startsWith("Файл настроек: " + Path("a\\x1B]0;owned\\x07.brev") +
                                       ", 4066 байт\n"))
      << inspect.Out().toStdString();
  EXPECT_FALSE(HasControlBytes(inspect.Out()));
  CliProcess missing({"--port", pty_, "upload", Path("fw\x1b[2J.rom")});
  EXPECT_EQ(missing.WaitForExit(), 3);
  EXPECT_TRUE(missing.Err().contains("Не могу прочитать файл " + Path("fw\\x1B[2J.rom") +
                                     " (нет такого файла)."))
      << missing.Err().toStdString();
  EXPECT_FALSE(HasControlBytes(missing.Err()));
}

// A --dir whose name is not UTF-8 is the folder written into, by backup and by a whole visit; the
// name is printed and recorded with its bytes escaped, and no second folder named with U+FFFD is
// made.
TEST_F(CliHostile, AFolderNameThatIsNotUtf8IsTheFolderWrittenIntoAndIsPrintedEscaped) {
  StartSim({"--power-delay", "0"});
  const std::string base = dir_.Path() + "/";
  const std::string folder = base + "\xff\xfe-backups";
  const std::string shown = base + "\\xFF\\xFE-backups";
  const std::string record = base + "record.jsonl";

  const InProcessRun backup =
      RunBytes({"--port", pty_.toStdString(), "--record", record, "backup", "--dir", folder});
  ASSERT_EQ(backup.status, 0) << backup.err;
  const std::vector<std::string> files = NamesIn(folder);
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(backup.out, shown + "/" + files[0] + "\n");

  const QString rom = MakeRom("fw.rom", 2);
  const InProcessRun visit = RunBytes({"--port", pty_.toStdString(), "--record", record, "--json",
                                       "service", rom.toStdString(), "--dir", folder, "--yes"});
  ASSERT_EQ(visit.status, 0) << visit.err << visit.out;
  EXPECT_EQ(NamesIn(folder).size(), 2u);
  const QList<QByteArray> jsonLines = QByteArray::fromStdString(visit.out).trimmed().split('\n');
  const QJsonObject result = QJsonDocument::fromJson(jsonLines.back()).object();
  EXPECT_EQ(result.value("event").toString(), "result");
  EXPECT_TRUE(result.value("backup").toString().startsWith(QString::fromStdString(shown) + "/"))
      << visit.out;

  // Only the folder named, beside what the test made itself.
  for (const std::string& name : NamesIn(base)) {
    EXPECT_EQ(name.find("\xef\xbf\xbd"), std::string::npos) << name;
  }
  // The record names both backups by the folder's bytes, escaped.
  int named = 0;
  for (const QByteArray& line : ReadAll(QString::fromStdString(record)).trimmed().split('\n')) {
    const QString backupField = QJsonDocument::fromJson(line).object().value("backup").toString();
    if (backupField.startsWith(QString::fromStdString(shown) + "/")) ++named;
  }
  EXPECT_EQ(named, 2);
}

// A program that has the port open without taking its lock is named and waited for, as one that
// holds the lock; once it lets go, the command runs.
TEST_F(CliHostile, AProgramWithThePortOpenWithoutALockIsNamedAndWaitedFor) {
  StartSim({"--power-delay", "0"});
  QProcess holder;
  holder.setProgram("/bin/sh");
  holder.setArguments({"-c", "exec 3<>\"$0\"; echo open; exec cat >/dev/null", pty_});
  holder.start();
  ASSERT_TRUE(holder.waitForStarted(5000));
  ASSERT_TRUE(holder.waitForReadyRead(5000));
  ASSERT_EQ(holder.readAllStandardOutput(), "open\n");

  CliProcess cli({"--port", pty_, "info"});
  EXPECT_TRUE(cli.WaitForError("Порт " + pty_ + " занят другой программой: cat (pid " +
                               QString::number(holder.processId()) +
                               ") — ожидаю, пока он освободится."))
      << cli.Err().toStdString();
  EXPECT_TRUE(Sent().empty());
  holder.closeWriteChannel();
  ASSERT_TRUE(holder.waitForFinished(5000));
  EXPECT_EQ(cli.WaitForExit(), 0) << cli.Err().toStdString();
  EXPECT_TRUE(cli.Out().contains("DeviceType: 7"));
}

// The ini file beside the program: a byte-order mark does not lose the bindings; a line that is
// not taken is said with its line, and its number is no port, never the default one.
TEST_F(CliHostile, TheIniFileLosesNoBindingWithoutAWord) {
  StartSim({"--power-delay", "0"});
  const QString program = CopyProgramInto("bin");
  const QString ini = Path("bin/pic32boot.ini");
  struct Case {
    const char* name;
    QByteArray bytes;
    int status;
    QString said;  // on standard error; empty: nothing about the ini file
  };
  const std::vector<Case> cases = {
      {"byte-order mark", "\xEF\xBB\xBF[Ports]\r\nCOM1=" + pty_.toUtf8() + "\r\n", 0, ""},
      {"relative path", "[Ports]\r\nCOM1=ttyACM0\r\n", 2,
       "Файл " + ini +
           ", строка 2: привязка COM1 не принята (путь не абсолютный), порт COM1 не "
           "используется.\n"},
      {"too long a path", "[Ports]\r\nCOM1=/" + QByteArray(5000, 'a') + "\r\n", 2,
       "Файл " + ini +
           ", строка 2: привязка COM1 не принята (путь длиннее 4095 байт), порт COM1 не "
           "используется.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteAll(ini, c.bytes);
    const ProgramRun run = RunProgram(
        program, {"--trace-dir", CliProcess::TraceFolder(), "--wait", "5", "--port", "1", "info"});
    EXPECT_EQ(run.status, c.status) << run.err.toStdString();
    if (c.said.isEmpty()) {
      EXPECT_FALSE(run.err.contains("Файл ")) << run.err.toStdString();
    } else {
      EXPECT_TRUE(run.err.contains(c.said)) << run.err.toStdString();
      EXPECT_TRUE(run.err.contains(
          "Порт COM1 не используется: его привязка в разделе [Ports] ini-файла не принята.\n"))
          << run.err.toStdString();
      EXPECT_FALSE(run.err.contains("/dev/ttyACM0")) << run.err.toStdString();
    }
  }
}

// A portable copy in a folder that others control reads no ini file planted there and writes its
// backups into the per-user folder, as an installed copy does, and says so once.
TEST_F(CliHostile, APortableCopyInAFolderOthersControlIsNotTrusted) {
  StartSim({"--power-delay", "0"});
  const QString dataHome = Path("user-data");
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("XDG_DATA_HOME", dataHome);
  struct Case {
    const char* folder;
    mode_t mode;
    bool otherOwner;
    bool trusted;
  } cases[] = {{"own", 0755, false, true},
               {"everyone", 0777, false, false},
               {"sticky", 01777, false, false},
               {"someone-else", 0755, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    const QString program = CopyProgramInto(c.folder);
    // Planted: binds port 5 to the simulator, which only a trusted copy may take.
    WriteAll(Path(c.folder) + "/pic32boot.ini", "[Ports]\r\nCOM5=" + pty_.toUtf8() + "\r\n");
    const std::string folder = Path(c.folder).toStdString();
    ASSERT_EQ(::chmod(folder.c_str(), c.mode), 0);
    if (c.otherOwner) {
      ASSERT_EQ(::geteuid(), 0u) << "giving the folder to another user needs root (chown)";
      ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
    }
    const ProgramRun bound = RunProgram(
        program, {"--trace-dir", CliProcess::TraceFolder(), "--wait", "0.5", "--port", "5", "info"},
        env);
    EXPECT_EQ(bound.status, c.trusted ? 0 : 1) << bound.err.toStdString();
    const ProgramRun backup = RunProgram(program, {"--port", pty_, "backup"}, env);
    ASSERT_EQ(backup.status, 0) << backup.err.toStdString();
    const QString written = QFileInfo(backup.out.trimmed()).absolutePath();
    EXPECT_EQ(written,
              c.trusted ? QFileInfo(Path(c.folder)).absoluteFilePath() : dataHome + "/pic32boot");
    EXPECT_EQ(backup.err.count("Файлы программы (ini-файл, резервные копии) хранятся не рядом с "
                               "ней: "),
              c.trusted ? 0 : 1)
        << backup.err.toStdString();
  }
}

// A backup folder that belongs to another user than the one running and root: refused before the
// port is touched, as ssh refuses a key in a folder others own.
TEST_F(CliHostile, ABackupFolderOfAnotherUserIsRefusedBeforeThePortIsTouched) {
  ASSERT_EQ(::geteuid(), 0u) << "giving the folder to another user needs root (chown)";
  StartSim({"--power-delay", "0"});
  const QString folder = Path("theirs");
  ASSERT_TRUE(QDir().mkpath(folder));
  ASSERT_EQ(::chown(folder.toUtf8().constData(), 65534, 65534), 0);
  for (const QStringList& command :
       {QStringList{"backup", "--dir", folder},
        QStringList{"service", MakeRom("fw.rom", 1), "--dir", folder, "--yes"}}) {
    SCOPED_TRACE(command.front().toStdString());
    CliProcess cli(QStringList{"--port", pty_} + command);
    EXPECT_EQ(cli.WaitForExit(), 3) << cli.Err().toStdString();
    EXPECT_TRUE(cli.Err().contains("Не могу сохранить настройки: папка " + folder +
                                   " принадлежит другому пользователю (uid 65534), а не вам и не "
                                   "root — он мог бы подменить или удалить файл.\n"))
        << cli.Err().toStdString();
    EXPECT_TRUE(QDir(folder).isEmpty());
  }
  EXPECT_TRUE(Sent().empty());
}

// The results a script reads (the backup's path, the JSON result) that cannot be written are a
// failure: status 1 and a message; with standard output closed, no file opened later takes its
// place.
TEST_F(CliHostile, ResultsThatCannotBeWrittenEndTheRunWithAFailure) {
  StartSim({"--power-delay", "0"});
  struct Case {
    const char* name;
    QString program;
    QStringList prefix;  // before the command line's own arguments
    QString outFile;
    QString said;
  };
  const std::vector<Case> cases = {
      {"a full disk",
       PIC32BOOT_CLI_PATH,
       {},
       "/dev/full",
       "Результат не выведен на стандартный вывод (запись в него не удалась).\n"},
      {"standard output closed",
       "/bin/sh",
       {"-c", "exec \"$0\" \"$@\" >&-", PIC32BOOT_CLI_PATH},
       {},
       "Результат не выведен на стандартный вывод (стандартный вывод закрыт).\n"},
  };
  for (const Case& c : cases) {
    for (const bool json : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (json ? ", --json" : ""));
      const QString folder = Path(QString(c.name).replace(' ', '-') + (json ? "-json" : ""));
      QStringList args = c.prefix + QStringList{"--port", pty_, "backup", "--dir", folder};
      if (json) args << "--json";
      const ProgramRun run =
          RunProgram(c.program, args, QProcessEnvironment::systemEnvironment(), c.outFile);
      EXPECT_EQ(run.status, 1) << run.err.toStdString();
      EXPECT_TRUE(run.err.contains(c.said)) << run.err.toStdString();
      // The backup itself is whole: nothing else was written into it.
      const QStringList files = QDir(folder).entryList({"*.brev"}, QDir::Files);
      ASSERT_EQ(files.size(), 1);
      EXPECT_EQ(QFileInfo(folder + "/" + files.front()).size(), 4066);
    }
  }
}

// One huge line in the service record (a file anyone with the user's rights may write) does not
// make every row of history as wide: cells are cut to the terminal's width.
TEST_F(CliHostile, HistoryCutsItsCellsToTheTerminalsWidth) {
  const QString record = Path("record.jsonl");
  const QByteArray huge(1 << 20, 'S');
  WriteAll(record,
           "{\"time\":\"2026-12-17T13:21:14+01:00\",\"command\":\"backup\",\"status\":0,"
           "\"usbSerial\":\"" +
               huge +
               "\"}\n"
               "{\"time\":\"2026-12-17T13:22:14+01:00\",\"command\":\"upload\",\"status\":0}\n");
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("COLUMNS", "80");
  const ProgramRun run = RunProgram(PIC32BOOT_CLI_PATH, {"--record", record, "history"}, env);
  ASSERT_EQ(run.status, 0) << run.err.toStdString();
  const QStringList lines = run.out.split('\n', Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 3);
  for (const QString& line : lines) EXPECT_LE(line.size(), 7 * (80 + 2)) << line.size();
  EXPECT_TRUE(lines[1].contains(QString(79, 'S') + "…"));
  EXPECT_FALSE(lines[1].contains(QString(80, 'S')));
}

// Without a home folder (HOME unset, as under some service managers) there is no per-user folder:
// never "/.local/share". A backup that would go there is refused with the reason; a relative
// XDG_DATA_HOME is ignored, as the XDG rules say.
TEST_F(CliHostile, NoHomeFolderIsSaidAndARelativeDataHomeIsIgnored) {
  StartSim({"--power-delay", "0"});
  // A copy that keeps its files in the per-user folder: its own folder is everyone's.
  const QString program = CopyProgramInto("tmp-bin");
  ASSERT_EQ(::chmod(Path("tmp-bin").toUtf8().constData(), 01777), 0);
  const bool rootDataExisted = std::filesystem::exists("/.local/share/pic32boot");

  QProcessEnvironment noHome = QProcessEnvironment::systemEnvironment();
  noHome.remove("HOME");
  noHome.remove("XDG_DATA_HOME");
  const ProgramRun refused = RunProgram(program, {"--port", pty_, "backup"}, noHome);
  EXPECT_EQ(refused.status, 3) << refused.err.toStdString();
  EXPECT_TRUE(refused.err.contains(
      "Не могу записывать в папку ~/.local/share/pic32boot: не задана домашняя папка "
      "(переменная HOME не задана или не абсолютный путь)."))
      << refused.err.toStdString();
  EXPECT_TRUE(
      refused.err.contains("Внимание: запись в журнал обслуживания не сделана: "
                           "~/.local/share/pic32boot/service-record.jsonl: не задана "
                           "домашняя папка"))
      << refused.err.toStdString();
  EXPECT_TRUE(Sent().empty());
  if (!rootDataExisted) {
    EXPECT_FALSE(std::filesystem::exists("/.local/share/pic32boot"));
  }

  QProcessEnvironment relative = QProcessEnvironment::systemEnvironment();
  relative.insert("HOME", Path("home"));
  relative.insert("XDG_DATA_HOME", "relative-data");
  const ProgramRun written = RunProgram(program, {"--port", pty_, "backup"}, relative);
  ASSERT_EQ(written.status, 0) << written.err.toStdString();
  EXPECT_EQ(QFileInfo(written.out.trimmed()).absolutePath(), Path("home/.local/share/pic32boot"));
  EXPECT_FALSE(QFileInfo::exists(Path("tmp-bin/relative-data")));
}

// A visit that stopped at step 1 is run again with the same --dir, so that its backup goes where
// the user asked.
TEST_F(CliHostile, TheRepeatCommandOfAVisitStoppedAtStep1KeepsTheFolder) {
  const QString rom = MakeRom("fw.rom", 1);
  const QString folder = Path("visit backups");
  CliProcess cli(
      {"--wait", "0.3", "--port", Path("absent"), "service", rom, "--dir", folder, "--yes"});
  EXPECT_EQ(cli.WaitForExit(), 1) << cli.Err().toStdString();
  EXPECT_TRUE(cli.Err().contains("Чтобы повторить обслуживание, выполните:\npic32boot-cli --port " +
                                 Path("absent") + " service " + rom + " --dir '" + folder +
                                 "' --yes\n"))
      << cli.Err().toStdString();
}

}  // namespace

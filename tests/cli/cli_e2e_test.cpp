// pic32boot-cli end to end: the real program against pic32boot-sim on a pseudo-terminal, checked
// through its exit status, its messages, the simulator's frame log and the memories it dumps.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSerialPort>
#include <algorithm>
#include <csignal>
#include <memory>
#include <vector>

#include "settings_file.h"
#include "sim_fixture.h"

namespace {

// Three blocks from MakeRom must land in three dump files, named by addresses 0x1000 (4096) apart.
// For block 2, block_9D002000.bin must equal bytes 8192..12287 of the .rom. The whole upload has
// to succeed with status 0 and a message on standard error only.
TEST_F(CliAgainstSimulator, UploadWritesEveryBlockAtItsAddressAndMarksTheSettingsForReset) {
  StartSim({"--power-delay", "0"});
  const QString rom = MakeRom("firmware.rom", 3);

  CliProcess cli({"upload", rom, "--port", pty_});
  // The stderr text is streamed on failure so a nonzero status shows the tool's own explanation.
  ASSERT_EQ(cli.WaitForExit(), 0) << cli.Err().toStdString();
  EXPECT_TRUE(
      cli.Err().contains("Загрузка окончена. Производится сброс настроек. Через 10 секуд "
                         "отключите МК от компьютера.\n"))
      << cli.Err().toStdString();
  // Progress and results go to standard error; upload prints nothing on standard output.
  EXPECT_TRUE(cli.Out().isEmpty());
  // The simulator is stopped before its dump and frame log are read, so both are complete when
  // compared.
  ASSERT_EQ(StopSim(), 0);

  const QByteArray image = ReadAll(rom);
  // BlockFiles is compared as an ordered list, so the dump must hold exactly these three files and
  // no others.
  ASSERT_EQ(BlockFiles(),
            QStringList({"block_9D000000.bin", "block_9D001000.bin", "block_9D002000.bin"}));
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(ReadAll(Path("dump/") + BlockFiles()[i]), image.mid(4096 * i, 4096)) << "block " << i;
  }
  // The device resets its settings at its next power-up, which has not come yet.
  EXPECT_EQ(DumpedSettings().mid(16, 4), QByteArray("\x00\x55\xFF\xAA", 4));
}

// Each parameter is a set of extra options passed to MakeRom, one per suite instance, so the same
// refusal is checked for a type mismatch and a version mismatch.
class CliMismatchedRom : public CliAgainstSimulator,
                         public ::testing::WithParamInterface<QStringList> {};

TEST_P(CliMismatchedRom, IsRefusedWithStatus3AndNothingWritten) {
  StartSim({"--power-delay", "0"});
  const QString rom = MakeRom("other.rom", 2, GetParam());

  // Here --port comes before the subcommand while other tests put it after, so both placements are
  // exercised.
  CliProcess cli({"--port", pty_, "upload", rom});
  EXPECT_EQ(cli.WaitForExit(), 3);
  EXPECT_TRUE(cli.Err().contains("Тип МК не совпадает с версией ПО.\n")) << cli.Err().toStdString();
  ASSERT_EQ(StopSim(), 0);
  // The refusal must come after the single identify frame and before any write command, so the
  // device is never touched.
  EXPECT_EQ(Sent(), std::vector<int>{kIdentify});
  EXPECT_TRUE(BlockFiles().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(TypeOrVersion, CliMismatchedRom,
                         ::testing::Values(QStringList{"--type", "8"},
                                           QStringList{"--version", "0x8103"}));

// A folder and a missing path both fail to be read, and both must be refused before the port is
// used.
TEST_F(CliAgainstSimulator, FileThatCannotBeReadIsRefusedWithStatus3BeforeAnythingIsSent) {
  StartSim({"--power-delay", "0"});
  const QString folder = Path("a-folder.rom");
  ASSERT_TRUE(QDir().mkpath(folder));
  for (const QString& file : {folder, Path("missing.rom")}) {
    CliProcess cli({"--port", pty_, "upload", file});
    EXPECT_EQ(cli.WaitForExit(), 3) << file.toStdString();
    // Only the message prefix up to " (" is fixed; the reason the system gives follows it and is
    // not compared.
    EXPECT_TRUE(cli.Err().contains("Не могу прочитать файл " + file + " ("))
        << cli.Err().toStdString();
  }
  // Not even an identify frame may be sent, because reading the file comes before talking to the
  // device.
  EXPECT_TRUE(Sent().empty());
}

// One wrong command line and the text its error message must contain.
struct UsageCase {
  QStringList args;  // "PTY" and "ROM" stand for the simulator's port and an existing .rom
  // A substring looked for anywhere in standard error, not the whole message.
  const char* says;
};

class CliWrongUsage : public CliAgainstSimulator,
                      public ::testing::WithParamInterface<UsageCase> {};

// Every usage error must end with status 2, before any frame reaches the simulator.
TEST_P(CliWrongUsage, EndsWithStatus2AndSendsNothing) {
  StartSim({"--power-delay", "0"});
  // A real .rom is made even for cases that do not name it, so that "ROM" always stands for a
  // readable file. The refusal then comes from the arguments, not from reading.
  const QString rom = MakeRom("firmware.rom", 1);
  QStringList args = GetParam().args;
  // replaceInStrings rewrites matches inside each element, so "PTY" and "ROM" are replaced
  // wherever they stand while values such as "/dev/null" or "33" pass unchanged.
  args.replaceInStrings("PTY", pty_).replaceInStrings("ROM", rom);

  CliProcess cli(args);
  EXPECT_EQ(cli.WaitForExit(), 2);
  // Every usage error is prefixed with the program name, which tells it apart from the device
  // messages.
  EXPECT_TRUE(cli.Err().startsWith("pic32boot-cli: ")) << cli.Err().toStdString();
  EXPECT_TRUE(cli.Err().contains(GetParam().says)) << cli.Err().toStdString();
  EXPECT_TRUE(Sent().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliWrongUsage,
    ::testing::Values(
        UsageCase{{}, "subcommand is required"},
        UsageCase{{"--port", "PTY"}, "subcommand is required"},
        UsageCase{{"--port", "PTY", "upload"}, "FILE is required"},
        UsageCase{{"upload", "ROM"}, "--port PORT is required"},
        UsageCase{{"--port", "0", "upload", "ROM"}, "outside 1..32"},
        UsageCase{{"--port", "33", "upload", "ROM"}, "outside 1..32"},
        UsageCase{{"--port", "fast", "upload", "ROM"}, "unknown port"},
        UsageCase{{"--port", "PTY", "flash", "ROM"}, "unknown command flash"},
        UsageCase{{"--bogus", "--port", "PTY", "upload", "ROM"}, "--bogus"},
        UsageCase{{"--port", "PTY", "upload", "ROM", "--bogus"}, "--bogus"},
        UsageCase{{"--port", "PTY", "upload", "ROM", "ROM"}, "not expected"},
        UsageCase{{"--port", "PTY", "backup", "--dir"}, "--dir"},
        // No terminal to ask the confirmation on, and no --yes to answer it.
        UsageCase{{"--port", "PTY", "restore", "ROM"}, "give --yes"},
        UsageCase{{"--port", "auto", "--port", "PTY", "upload", "ROM"},
                  "cannot be given with other ports"},
        UsageCase{{"--port", "PTY", "--port", "PTY", "upload", "ROM"}, "is given twice"},
        UsageCase{{"--port", "PTY", "--port", "/dev/null", "restore", "ROM"},
                  "restore on several ports needs --yes"},
        UsageCase{{"--port", "PTY", "--wait", "-1", "upload", "ROM"}, "--wait"},
        UsageCase{{"inspect", "PTY"}, "inspect takes a .rom or a .brev file"},
        UsageCase{{"--port", "PTY", "load240", "ROM", "--type", "663"}, "--clock is required"},
        UsageCase{{"--port", "PTY", "load241", "ROM", "--type", "65", "--variant", "16"},
                  "--variant"}));

// Values the parser takes for numbers or names, and that still mean nothing to do.
INSTANTIATE_TEST_SUITE_P(
    NoTimeOrNoFile, CliWrongUsage,
    ::testing::Values(UsageCase{{"--port", "PTY", "--wait", "nan", "upload", "ROM"},
                                "SECONDS must be a finite number of seconds, 0 or more, not nan"},
                      UsageCase{{"--port", "PTY", "--wait", "inf", "upload", "ROM"},
                                "SECONDS must be a finite number of seconds, 0 or more, not inf"},
                      UsageCase{{"--port", "PTY", "--wait", "-0.5", "info"},
                                "SECONDS must be a finite number of seconds, 0 or more, not -0.5"},
                      UsageCase{
                          {"--port", "PTY", "load240", "", "--clock", "7372800", "--type", "663"},
                          "load240: FILE is empty; name the program image to send"},
                      UsageCase{{"--port", "PTY", "load241", "", "--type", "65", "--variant", "0"},
                                "load241: FILE is empty; name the program image to send"}));

struct HelpCase {
  QStringList args;
  const char* usage;
};

// No simulator fixture here: help must print and exit without any port, so CliProcess runs with
// nothing on the other side.
class CliHelp : public ::testing::TestWithParam<HelpCase> {};

// Help goes to standard output, not standard error, and exits 0. Each usage text must also mention
// --json.
TEST_P(CliHelp, IsPrintedOnStandardOutputWithStatus0) {
  CliProcess cli(GetParam().args);
  EXPECT_EQ(cli.WaitForExit(), 0);
  EXPECT_TRUE(cli.Out().contains(GetParam().usage)) << cli.Out().toStdString();
  EXPECT_TRUE(cli.Out().contains("--json")) << cli.Out().toStdString();
}

// The restore case uses -h and a plain port number, and it omits --yes and the file. Help still
// wins over the checks that would otherwise refuse that command line.
INSTANTIATE_TEST_SUITE_P(
    ProgramAndEveryCommand, CliHelp,
    ::testing::Values(
        HelpCase{{"--help"}, "Usage: pic32boot-cli [OPTIONS] COMMAND"},
        HelpCase{{"upload", "--help"}, "Usage: pic32boot-cli upload [OPTIONS] FILE"},
        HelpCase{{"backup", "--help"}, "Usage: pic32boot-cli backup [OPTIONS]"},
        HelpCase{{"--port", "1", "restore", "-h"}, "Usage: pic32boot-cli restore [OPTIONS] FILE"},
        HelpCase{{"info", "--help"}, "Usage: pic32boot-cli info [OPTIONS]"},
        HelpCase{{"ports", "--help"}, "Usage: pic32boot-cli ports [OPTIONS]"},
        HelpCase{{"inspect", "--help"}, "Usage: pic32boot-cli inspect [OPTIONS] FILE"},
        HelpCase{{"diff", "--help"}, "Usage: pic32boot-cli diff [OPTIONS] A B"},
        HelpCase{{"load240", "--help"}, "--clock HZ"},
        HelpCase{{"load241", "--help"}, "--variant V"}));

// The power delay keeps the tool in its identify loop. The test checks that SIGINT ends that loop
// at once and releases the port.
TEST_F(CliAgainstSimulator, CtrlCWhileWaitingForTheBootloaderEndsAtOnceWithStatus130) {
  // The device's bootloader would answer only after 10 minutes.
  StartSim({"--power-delay", "600000"});
  const QString rom = MakeRom("firmware.rom", 1);
  CliProcess cli({"--port", pty_, "upload", rom});
  // The power-cycle prompt shows the tool has reached the point where it waits for the bootloader.
  ASSERT_TRUE(cli.WaitForError("Переподключите питание МК\n")) << cli.Err().toStdString();
  // Waiting for a sent frame ensures the port is open and in use when the signal arrives, so the
  // close on interrupt is really exercised.
  ASSERT_TRUE(WaitUntil([this] { return !Sent().empty(); }));

  cli.Signal(SIGINT);
  // Without the interrupt the wait would last the simulator's 10 minutes.
  EXPECT_EQ(cli.WaitForExit(10000), 130);
  EXPECT_TRUE(cli.Err().contains("Прервано до начала записи: в МК ничего не записано.\n"))
      << cli.Err().toStdString();
  // The port was closed, not left held: it opens again at once.
  QSerialPort port(pty_);
  // Opening the same port from the test succeeds only if the interrupted tool has let go of it.
  EXPECT_TRUE(port.open(QIODevice::ReadWrite)) << port.errorString().toStdString();
  port.close();
  ASSERT_EQ(StopSim(), 0);
  const std::vector<int> sent = Sent();
  // Identify may have been repeated any number of times, but no other command may appear in the
  // log.
  EXPECT_TRUE(std::all_of(sent.begin(), sent.end(), [](int c) { return c == kIdentify; }));
}

// With 300 per block and 8 blocks, the interrupt falls early, so some blocks are written and some
// are not.
TEST_F(CliAgainstSimulator, CtrlCDuringTheBlockWritesStopsBeforeTheNextBlockWithStatus130) {
  // Each block takes 300 ms to program: the interrupt comes while block 0 is programmed.
  StartSim({"--power-delay", "0", "--write-delay", "300"});
  const QString rom = MakeRom("firmware.rom", 8);
  CliProcess cli({"--port", pty_, "upload", rom});
  // Polling the frame log until the first program-block frame guarantees the signal lands during
  // the block writes, not during identification.
  ASSERT_TRUE(WaitUntil([this] {
    const std::vector<int> sent = Sent();
    return std::count(sent.begin(), sent.end(), kProgramBlock) > 0;
  }));

  cli.Signal(SIGINT);
  EXPECT_EQ(cli.WaitForExit(), 130);
  EXPECT_TRUE(cli.Err().contains(
      "Прервано во время загрузки: прошивка в МК неполная. Загрузите прошивку снова.\n"))
      << cli.Err().toStdString();
  ASSERT_EQ(StopSim(), 0);
  const std::vector<int> sent = Sent();
  const auto programmed = std::count(sent.begin(), sent.end(), kProgramBlock);
  // The bounds say only that the write was cut short; how many blocks finished depends on timing.
  EXPECT_GE(programmed, 1);
  EXPECT_LT(programmed, 8);
  // Neither the settings store nor the finish command may follow an interrupt. Without them no
  // reset marker is written, hence the zero bytes checked at the end.
  EXPECT_EQ(std::count(sent.begin(), sent.end(), kStoreSettingsRegion), 0);
  EXPECT_EQ(std::count(sent.begin(), sent.end(), kFinishLoading), 0);
  // The block being programmed when Ctrl-C came was finished: every block begun is there whole.
  const QStringList blocks = BlockFiles();
  // Each program-block frame sent must have produced a complete dump file; a half-written block
  // would break the equal counts or the content comparison.
  ASSERT_EQ(blocks.size(), programmed);
  const QByteArray image = ReadAll(rom);
  for (int i = 0; i < blocks.size(); ++i) {
    EXPECT_EQ(ReadAll(Path("dump/") + blocks[i]), image.mid(4096 * i, 4096)) << "block " << i;
  }
  // Unlike a finished upload, the same four bytes stay zero here.
  EXPECT_EQ(DumpedSettings().mid(16, 4), QByteArray(4, '\0'));
}

// No simulator exists yet, so the path is absent. The tool must keep waiting instead of failing,
// and the simulator later creates the port at that path with --link.
TEST_F(CliAgainstSimulator, PortThatIsAbsentAtTheStartIsWaitedForAndUsedWhenItAppears) {
  // A device being power-cycled: its port comes only after the command has started.
  const QString port = Path("ttyLATER");
  const QString rom = MakeRom("firmware.rom", 1);
  CliProcess cli({"--port", port, "upload", rom});
  ASSERT_TRUE(cli.WaitForError("Порт " + port + " пока не найден — ожидаю подключения МК.\n"))
      << cli.Err().toStdString();
  ASSERT_TRUE(cli.WaitForError("Переподключите питание МК\n")) << cli.Err().toStdString();

  // Starting the simulator only after both messages ensures the tool was already waiting when the
  // port appeared.
  StartSim({"--power-delay", "0", "--link", port});
  ASSERT_EQ(cli.WaitForExit(), 0) << cli.Err().toStdString();
  // The absent port must not be reported as if no free port existed.
  EXPECT_FALSE(cli.Err().contains("Нет свободного COM-порта!")) << cli.Err().toStdString();
  ASSERT_EQ(StopSim(), 0);
  EXPECT_EQ(BlockFiles(), QStringList{"block_9D000000.bin"});
}

// The port exists but is locked. The tool must name the holder, wait, and proceed once the lock is
// gone.
TEST_F(CliAgainstSimulator, PortHeldByAnotherProgramIsWaitedForAndUsedWhenItIsFree) {
  StartSim({"--power-delay", "0"});
  const QString rom = MakeRom("firmware.rom", 1);
  // Another program holds the port as the tool's own serial handle does: a lock on the node.
  const int held = ::open(pty_.toLocal8Bit().constData(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  // LOCK_NB makes the lock fail at once rather than block, so a port already locked elsewhere
  // fails the test here.
  ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);

  CliProcess cli({"--port", pty_, "upload", rom});
  // The holder named is this test program, which holds the lock.
  EXPECT_TRUE(cli.WaitForError("Порт " + pty_ + " занят другой программой: cli_e2e_tests (pid " +
                               QString::number(::getpid()) + ") — ожидаю, пока он освободится.\n"))
      << cli.Err().toStdString();
  ASSERT_TRUE(cli.WaitForError("Переподключите питание МК\n")) << cli.Err().toStdString();
  ::close(held);
  ASSERT_EQ(cli.WaitForExit(), 0) << cli.Err().toStdString();
  ASSERT_EQ(StopSim(), 0);
  EXPECT_EQ(BlockFiles(), QStringList{"block_9D000000.bin"});
}

// The ini beside the copied program maps COM5 to the pseudo-terminal, so "--port 5" must resolve
// through that binding. Its Port=2 entry must not be changed by the run.
TEST_F(CliAgainstSimulator, PortNumberFollowsTheWindowsIniBindingAndTheIniIsLeftAsItWas) {
  StartSim({"--power-delay", "0"});
  const QString rom = MakeRom("firmware.rom", 1);
  const QString program = CopyProgramInto("bin");
  // The CRLF line ends are part of the bytes compared after the run, so the tool may not rewrite
  // the file in another line ending.
  const QByteArray ini = "[RS232]\r\nPort=2\r\n[Ports]\r\nCOM5=" + pty_.toUtf8() + "\r\n";
  WriteAll(Path("bin/pic32boot.ini"), ini);

  // The second argument runs the copied program, so it reads the ini from its own folder under
  // "bin".
  CliProcess cli({"--port", "5", "upload", rom}, program);
  ASSERT_EQ(cli.WaitForExit(), 0) << cli.Err().toStdString();
  // The first line of standard error names both the COM number and the device path it resolved to.
  EXPECT_TRUE(cli.Err().startsWith("Порт COM5 (" + pty_ + ")\n")) << cli.Err().toStdString();
  EXPECT_EQ(ReadAll(Path("bin/pic32boot.ini")), ini);
  ASSERT_EQ(StopSim(), 0);
  EXPECT_EQ(BlockFiles(), QStringList{"block_9D000000.bin"});
}

// Without --dir the backup lands next to the program. The saved path is the only thing on standard
// output, and only the file name appears in the stderr message.
TEST_F(CliAgainstSimulator, BackupGoesToTheProgramsFolderPrintsItsPathAndCreatesNoIni) {
  StartSim({"--power-delay", "0", "--version", "0x8004"});
  const QString program = CopyProgramInto("bin");

  CliProcess cli({"backup", "--port", pty_}, program);
  ASSERT_EQ(cli.WaitForExit(), 0) << cli.Err().toStdString();
  const QString written = cli.Out().trimmed();
  // Standard output must be exactly one line: the path and a newline, with nothing else.
  EXPECT_EQ(cli.Out(), written + "\n");
  EXPECT_EQ(QFileInfo(written).absolutePath(), QFileInfo(Path("bin")).absoluteFilePath());
  EXPECT_TRUE(
      cli.Err().contains("Настройки сохранены в файл " + QFileInfo(written).fileName() + "\n"))
      << cli.Err().toStdString();
  // A backup must not leave an ini behind in the program's folder.
  EXPECT_FALSE(QFile::exists(Path("bin/pic32boot.ini")));
  ASSERT_EQ(StopSim(), 0);

  const QByteArray bytes = ReadAll(written);
  const std::optional<boot::SettingsFile> file =
      boot::ParseSettingsFile(std::vector<uint8_t>(bytes.begin(), bytes.end()));
  ASSERT_TRUE(file);
  // The file is two bytes longer than the 4064-byte image it carries, and that image must equal
  // settings memory from offset 32 to its end.
  EXPECT_EQ(bytes.size(), 4066);
  EXPECT_EQ(file->DeviceVersion, 0x8004);
  EXPECT_EQ(Bytes(file->Image), DumpedSettings().mid(32, 4064));
}

// The settings are changed from factory and seeded into the simulator. After backup, an upload
// whose reset restores factory settings, then restore, the memory must hold the changed settings
// again.
TEST_F(CliAgainstSimulator, BackupUploadRestoreLeavesTheDeviceWithTheSettingsItHadAtTheStart) {
  const QByteArray start = ChangedSettings(FactorySettings(Path("factory")));
  WriteAll(Path("start.bin"), start);
  StartSim({"--power-delay", "0", "--settings", Path("start.bin")});
  const QString rom = MakeRom("firmware.rom", 2);

  // --dir sends the backup into a folder of its own; the later restore reads it back from the path
  // printed on standard output.
  CliProcess backup({"--port", pty_, "backup", "--dir", Path("backups")});
  ASSERT_EQ(backup.WaitForExit(), 0) << backup.Err().toStdString();
  const QString saved = backup.Out().trimmed();
  ASSERT_TRUE(QFile::exists(saved)) << saved.toStdString();
  EXPECT_EQ(QFileInfo(saved).absolutePath(), QFileInfo(Path("backups")).absoluteFilePath());

  CliProcess upload({"--port", pty_, "upload", rom});
  ASSERT_EQ(upload.WaitForExit(), 0) << upload.Err().toStdString();

  CliProcess restore({"--port", pty_, "restore", saved, "--yes"});
  ASSERT_EQ(restore.WaitForExit(), 0) << restore.Err().toStdString();
  EXPECT_TRUE(restore.Err().contains("Настройки записаны в МК\n")) << restore.Err().toStdString();
  ASSERT_EQ(StopSim(), 0);

  // The upload's reset brought back the factory settings in between: the restore wrote them back.
  EXPECT_TRUE(ReadAll(Path("frames.log")).contains("power-up: reset marker found"));
  // The whole dumped settings memory is compared, not only the image part the file carries.
  EXPECT_EQ(DumpedSettings(), start);
}

// One kind of bad settings file, the bytes that make it, and the expected refusal text.
struct RefusedSettingsCase {
  // Used as the instance name by the name generator passed to the suite.
  const char* name;
  // The file's bytes, from the device's factory settings memory.
  QByteArray (*make)(const QByteArray& factory);
  const char* says;
};

// Builds a settings file from a settings memory dump; memory must hold at least 4096 bytes because
// bytes 32..4095 become the image.
QByteArray FileOf(uint16_t version, const QByteArray& memory) {
  const std::vector<uint8_t> image(memory.begin() + 32, memory.begin() + 4096);
  return Bytes(boot::BuildSettingsFile(version, image));
}

class CliRefusedSettings : public CliAgainstSimulator,
                           public ::testing::WithParamInterface<RefusedSettingsCase> {};

// Each bad file must be refused with status 3 before any of the three settings-writing commands is
// sent, leaving the factory memory unchanged.
TEST_P(CliRefusedSettings, AreRefusedWithStatus3BeforeAnythingIsWritten) {
  const QByteArray factory = FactorySettings(Path("factory"));
  WriteAll(Path("settings.brev"), GetParam().make(factory));
  StartSim({"--power-delay", "0"});

  // --yes is placed before the file here, so option order around FILE is also accepted.
  CliProcess cli({"--port", pty_, "restore", "--yes", Path("settings.brev")});
  EXPECT_EQ(cli.WaitForExit(), 3);
  EXPECT_TRUE(cli.Err().contains(GetParam().says)) << cli.Err().toStdString();
  ASSERT_EQ(StopSim(), 0);
  const std::vector<int> sent = Sent();
  for (int command : {kPrepareSettingsRegion, kLoadSettingsChunk, kStoreSettingsRegion}) {
    EXPECT_EQ(std::count(sent.begin(), sent.end(), command), 0) << "command " << command;
  }
  EXPECT_EQ(DumpedSettings(), factory);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliRefusedSettings,
    ::testing::Values(
        RefusedSettingsCase{
            "TooShortForItsTable",
            [](const QByteArray& factory) { return FileOf(0x8102, factory).left(60); },
            "Файл настроек повреждён или не подходит к устройству.\n"},
        RefusedSettingsCase{"EntryOutsideTheFile",
                            [](const QByteArray& factory) {
                              // A copy is edited because factory is shared by reference and stays
                              // the expected memory at the end.
                              QByteArray memory = factory;
                              memory[36] = static_cast<char>(0xF0);  // entry 1 at 4080
                              memory[37] = static_cast<char>(0x0F);
                              return FileOf(0x8102, memory);
                            },
                            "Файл настроек повреждён или не подходит к устройству.\n"},
        // EntryCount overwritten with FF FF FF FF: nothing of the file can be written back.
        RefusedSettingsCase{"NegativeEntryCount",
                            [](const QByteArray& factory) {
                              // Offset 32 is the first byte FileOf puts into the image, so this
                              // overwrites the image's first four bytes.
                              QByteArray memory = factory;
                              for (int i = 32; i < 36; ++i) memory[i] = static_cast<char>(0xFF);
                              return FileOf(0x8102, memory);
                            },
                            "Повреждение: EntryCount is -1: negative.\n"},
        RefusedSettingsCase{"AnotherDeviceVersion",
                            [](const QByteArray& factory) { return FileOf(0x8103, factory); },
                            "Версия настроек не совпадает с версией устройства!\n"},
        RefusedSettingsCase{"AnotherFirmwaresTable",
                            [](const QByteArray& factory) {
                              // Only one byte is changed, so the file stays well-formed and the
                              // refusal comes from the version check alone.
                              QByteArray memory = factory;
                              memory[32 + 56] = 0x02;  // FatVersion 0x0102
                              return FileOf(0x8102, memory);
                            },
                            "Версия настроек не совпадает с версией прошивки!\n"}),
    [](const ::testing::TestParamInfo<RefusedSettingsCase>& info) { return info.param.name; });

}  // namespace

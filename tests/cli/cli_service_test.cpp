// pic32boot-cli service end to end against pic32boot-sim: a whole visit leaves the new firmware
// and the device's own settings; the upload never starts without a backup on the disk; a visit
// that stops names the command that finishes it, and that command works; a device with another
// USB serial number is refused between the steps.

#include <sys/stat.h>

#include <QDir>
#include <QRegularExpression>
#include <algorithm>

#include "cli_in_process.h"
#include "fake_usb.h"
#include "settings_file.h"
#include "sim_fixture.h"
#include "temp_dir.h"

namespace {

class CliService : public CliAgainstSimulator {
 protected:
  // The simulator with settings of its own (not the factory's), which a visit must keep.
  void StartWithOwnSettings(const QStringList& extra = {}) {
    own_ = ChangedSettings(FactorySettings(Path("factory")));
    WriteAll(Path("own.bin"), own_);
    StartSim(QStringList{"--power-delay", "0", "--settings", Path("own.bin")} + extra);
  }
  QStringList Backups() const { return QDir(Path("backups")).entryList({"*.brev"}, QDir::Files); }
  // Where in the frame log the first command `command` went, or -1.
  int FirstSent(int command) const {
    const std::vector<int> sent = Sent();
    const auto at = std::find(sent.begin(), sent.end(), command);
    return at == sent.end() ? -1 : static_cast<int>(at - sent.begin());
  }

  QByteArray own_;
};

// The command a stopped visit prints after "Чтобы закончить обслуживание, выполните:", split into
// its words (the test's paths need no quoting), without the program's name.
QStringList FinishingCommand(const QString& err) {
  const QRegularExpressionMatch m =
      QRegularExpression("Чтобы закончить обслуживание, выполните:\npic32boot-cli (.*)\n")
          .match(err);
  return m.hasMatch() ? m.captured(1).split(' ') : QStringList();
}

TEST_F(CliService, VisitLeavesTheNewFirmwareAndTheDevicesOwnSettings) {
  StartWithOwnSettings();
  const QString rom = MakeRom("firmware.rom", 3);

  CliProcess cli({"--port", pty_, "service", rom, "--dir", Path("backups"), "--yes", "--json"});
  ASSERT_EQ(cli.WaitForExit(), 0) << cli.Err().toStdString();
  ASSERT_EQ(Backups().size(), 1);
  for (const char* heading :
       {"Шаг 1 из 3: сохранение настроек МК в файл", "Шаг 2 из 3: загрузка прошивки",
        "Шаг 3 из 3: запись настроек в МК с проверкой"}) {
    EXPECT_TRUE(cli.Out().contains(QString(R"("text":"%1","visitStep":)").arg(heading))) << heading;
  }
  EXPECT_TRUE(cli.Out().contains(R"("event":"result")"));
  EXPECT_TRUE(cli.Out().contains(R"("verified":true)")) << cli.Out().toStdString();
  ASSERT_EQ(StopSim(), 0);

  EXPECT_EQ(BlockFiles().size(), 3);
  EXPECT_EQ(DumpedSettings(), own_);
  // The whole backup was read before the first byte of firmware went out.
  EXPECT_LT(FirstSent(kProgramBlock), FirstSent(kPrepareSettingsRegion));
  const std::vector<int> sent = Sent();
  const int pageReads =
      static_cast<int>(std::count(sent.begin(), sent.begin() + FirstSent(kProgramBlock), 5));
  EXPECT_EQ(pageReads, 127);
}

// A first step that goes wrong: no upload follows, and the visit says so.
struct StoppedAtBackup {
  const char* name;
  QStringList simExtra;
  QStringList romExtra;
  int status;
  const char* error;
  const char* advice;
  bool sharedFolder = false;  // --dir is a folder every user may write, without the sticky bit
};

class CliServiceStoppedAtBackup : public CliService,
                                  public ::testing::WithParamInterface<StoppedAtBackup> {};

TEST_P(CliServiceStoppedAtBackup, NeverUploads) {
  const StoppedAtBackup& c = GetParam();
  StartWithOwnSettings(c.simExtra);
  const QString rom = MakeRom("firmware.rom", 2, c.romExtra);
  if (c.sharedFolder) {
    ASSERT_TRUE(QDir().mkpath(Path("backups")));
    ASSERT_EQ(::chmod(Path("backups").toLocal8Bit().constData(), 0777), 0);
  }

  CliProcess cli({"--port", pty_, "service", rom, "--dir", Path("backups"), "--yes"});
  EXPECT_EQ(cli.WaitForExit(), c.status);
  const QString err = cli.Err();
  EXPECT_TRUE(err.contains(c.error)) << err.toStdString();
  EXPECT_TRUE(
      err.contains("Обслуживание остановлено на шаге 1 из 3 (сохранение настроек МК в "
                   "файл).\nСостояние МК: прошивка и настройки не изменены.\n"))
      << err.toStdString();
  EXPECT_TRUE(err.contains(c.advice)) << err.toStdString();
  ASSERT_EQ(StopSim(), 0);
  // A folder that cannot take the backup is refused before the device is asked for anything.
  if (c.sharedFolder) {
    EXPECT_EQ(FirstSent(kIdentify), -1);
  }
  EXPECT_EQ(FirstSent(kLoadSettingsChunk), -1);
  EXPECT_EQ(FirstSent(10), -1);
  EXPECT_EQ(FirstSent(kProgramBlock), -1);
  EXPECT_TRUE(Backups().isEmpty());
  EXPECT_EQ(DumpedSettings(), own_);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliServiceStoppedAtBackup,
    ::testing::Values(
        StoppedAtBackup{"PageReadFails",
                        {"--fault", "drop:cmd=5:at=40:count=3"},
                        {},
                        1,
                        "RS232. Нет связи.",
                        "Чтобы повторить обслуживание, выполните:\npic32boot-cli --port "},
        StoppedAtBackup{"FirmwareOfAnotherType",
                        {},
                        {"--type", "8"},
                        3,
                        "Тип МК не совпадает с версией ПО.\nМК: DeviceType 7, DeviceVersion "
                        "0x8102; файл прошивки: DeviceType 8, DeviceVersion 0x8102.\n",
                        "Эта прошивка не подходит к МК: возьмите файл прошивки для его типа и "
                        "версии.\n"},
        StoppedAtBackup{"FolderEveryoneMayWrite",
                        {},
                        {},
                        3,
                        "Не могу сохранить настройки: в папку ",
                        "Чтобы повторить обслуживание, выполните:\npic32boot-cli --port ",
                        true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CliService, FailedUploadKeepsTheBackupAndPrintsTheCommandThatFinishesTheVisit) {
  // The first block fails all three attempts; the device takes every later one.
  StartWithOwnSettings({"--fault", "program-result=02,00:at=1:count=3"});
  const QString rom = MakeRom("firmware.rom", 2);

  CliProcess first({"--port", pty_, "service", rom, "--dir", Path("backups"), "--yes"});
  EXPECT_EQ(first.WaitForExit(), 1);
  const QString err = first.Err();
  ASSERT_EQ(Backups().size(), 1);
  const QString backup = QDir(Path("backups")).filePath(Backups().front());
  EXPECT_TRUE(err.contains("Ошибка стирания памяти программ.\n")) << err.toStdString();
  EXPECT_TRUE(
      err.contains("Обслуживание остановлено на шаге 2 из 3 (загрузка прошивки).\n"
                   "Состояние МК: прошивка неполная — загрузите прошивку снова.\n"
                   "Резервная копия настроек: " +
                   backup + "\n"))
      << err.toStdString();
  const QStringList finish = FinishingCommand(err);
  EXPECT_EQ(finish, QStringList({"--port", pty_, "service", rom, "--backup", backup, "--yes"}));
  EXPECT_TRUE(err.contains("Последние кадры обмена записаны в файл ")) << err.toStdString();
  EXPECT_EQ(FirstSent(kPrepareSettingsRegion), -1);

  CliProcess resumed(finish);
  ASSERT_EQ(resumed.WaitForExit(), 0) << resumed.Err().toStdString();
  EXPECT_FALSE(resumed.Err().contains("Шаг 1 из 3")) << resumed.Err().toStdString();
  EXPECT_TRUE(resumed.Err().contains("Шаг 2 из 3: загрузка прошивки\n"));
  EXPECT_EQ(Backups().size(), 1);
  ASSERT_EQ(StopSim(), 0);
  EXPECT_EQ(BlockFiles().size(), 2);
  EXPECT_EQ(DumpedSettings(), own_);
}

// The new firmware keeps its settings in another table layout: the visit says what happened and
// what to do, with status 1 (the device was changed), and offers no command that could not work.
TEST_F(CliService, NewFirmwareWithAnotherSettingsLayoutEndsHonestly) {
  StartWithOwnSettings({"--fat-version", "0x0102"});
  const QString rom = MakeRom("firmware.rom", 1);
  CliProcess cli({"--port", pty_, "service", rom, "--dir", Path("backups"), "--yes", "--json"});
  EXPECT_EQ(cli.WaitForExit(), 1) << cli.Err().toStdString();
  ASSERT_EQ(Backups().size(), 1);
  const QString backup = QFileInfo(Path("backups") + "/" + Backups().front()).absoluteFilePath();
  EXPECT_TRUE(
      cli.Err().contains("Новая прошивка хранит настройки в таблице версии 0x0102, а "
                         "резервная копия " +
                         backup + " снята с таблицы версии 0x0101: записать её в МК нельзя."))
      << cli.Err().toStdString();
  EXPECT_TRUE(cli.Err().contains("Состояние МК: новая прошивка с заводскими настройками."));
  EXPECT_FALSE(cli.Err().contains("выполните:")) << cli.Err().toStdString();
  EXPECT_TRUE(cli.Out().contains(R"("layoutChanged":true)")) << cli.Out().toStdString();
  // The state a station's verdict line shows for this visit.
  EXPECT_TRUE(cli.Out().contains(R"("deviceState":"layoutChanged")")) << cli.Out().toStdString();
  EXPECT_TRUE(cli.Out().contains(R"("deviceFatVersion":258)"));
  EXPECT_TRUE(cli.Out().contains(R"("backupFatVersion":257)"));
  EXPECT_TRUE(cli.Out().contains(R"("failedStep":3)"));
  EXPECT_FALSE(cli.Out().contains("finishCommand"));
}

// The backup replaced or deleted on the disk while the firmware goes in: the visit writes back
// what step 1 read, says so, and keeps those bytes in a new file beside the old one.
class CliServiceBackupChanged : public CliService, public ::testing::WithParamInterface<bool> {};

TEST_P(CliServiceBackupChanged, StillRestoresWhatStep1Read) {
  const bool deleted = GetParam();
  // Slow ProgramBlocks give the test time to touch the backup during step 2.
  StartWithOwnSettings({"--fault", "delay=60:cmd=20"});
  const QString rom = MakeRom("firmware.rom", 8);
  CliProcess cli({"--port", pty_, "service", rom, "--dir", Path("backups"), "--yes", "--json"});
  // Step 2 starts once step 1 has written the backup and said so.
  ASSERT_TRUE(cli.WaitForError("Шаг 2 из 3: загрузка прошивки\n", 60000))
      << cli.Err().toStdString();
  ASSERT_EQ(Backups().size(), 1) << cli.Err().toStdString();
  const QString backup = Path("backups") + "/" + Backups().front();
  // Replaced or deleted once step 1 has written it: while the firmware goes in.
  if (deleted) {
    ASSERT_TRUE(QFile::remove(backup));
  } else {
    WriteAll(backup, Bytes(boot::BuildSettingsFile(0x8102, std::vector<uint8_t>(4064, 0x11))));
  }
  ASSERT_EQ(cli.WaitForExit(), 0) << cli.Err().toStdString();
  EXPECT_TRUE(cli.Err().contains("изменён или удалён после шага 1")) << cli.Err().toStdString();
  EXPECT_TRUE(cli.Out().contains("backupCopy")) << cli.Out().toStdString();
  EXPECT_TRUE(cli.Out().contains(R"("verified":true)"));
  ASSERT_EQ(StopSim(), 0);
  EXPECT_EQ(DumpedSettings(), own_);
}

INSTANTIATE_TEST_SUITE_P(ReplacedOrDeleted, CliServiceBackupChanged, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "Deleted" : "Replaced";
                         });

TEST_F(CliService, BackupOfAnotherVersionIsRefusedBeforeThePortIsTouched) {
  StartWithOwnSettings();
  WriteAll(Path("old.brev"),
           Bytes(boot::BuildSettingsFile(
               0x8101, std::vector<uint8_t>(own_.begin() + 32, own_.begin() + 4096))));
  CliProcess cli({"--port", pty_, "service", MakeRom("firmware.rom", 1), "--backup",
                  Path("old.brev"), "--yes"});
  EXPECT_EQ(cli.WaitForExit(), 3);
  EXPECT_TRUE(cli.Err().contains("Резервная копия " + Path("old.brev") +
                                 " снята с МК версии 0x8101, а прошивка — для версии 0x8102.\n"))
      << cli.Err().toStdString();
  EXPECT_TRUE(Sent().empty());
}

struct OtherDevice {
  const char* name;
  int switchAfterCommand;  // the other device is there once this command has been sent
  const char* stopped;
  int neverSent;  // the step's first write
};

class CliServiceOtherDevice : public CliService,
                              public ::testing::WithParamInterface<OtherDevice> {};

TEST_P(CliServiceOtherDevice, IsRefusedWithNothingWrittenToIt) {
  const OtherDevice& c = GetParam();
  StartWithOwnSettings();
  const QString rom = MakeRom("firmware.rom", 1);
  // The port shows one USB serial number until the command is sent, another one after it.
  FakeUsb usb;
  usb.Follow([this, &c, path = pty_.toStdString()]() -> FakeUsb::Ports {
    return {DevicePort(path, FirstSent(c.switchAfterCommand) >= 0 ? "OTHER" : "VISITED")};
  });

  const CliRun run = RunCli({"--port", pty_, "service", rom, "--dir", Path("backups"), "--yes",
                             "--record", Path("record.jsonl")},
                            usb);
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("На порту другой МК: серийный номер USB OTHER, а у МК этого "
                         "обслуживания — VISITED. В этот МК ничего не записано.\n"),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find(c.stopped), std::string::npos) << run.err;
  ASSERT_EQ(StopSim(), 0);
  const std::vector<int> sent = Sent();
  EXPECT_EQ(std::count(sent.begin(), sent.end(), c.neverSent), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliServiceOtherDevice,
    ::testing::Values(
        // The backup's last page read: another device is there for the upload.
        OtherDevice{"AtUpload", 5,
                    "Обслуживание остановлено на шаге 2 из 3 (загрузка прошивки).\nСостояние МК: "
                    "прошивка и настройки не изменены.\n",
                    kProgramBlock},
        OtherDevice{"AtRestore", kFinishLoading,
                    "Обслуживание остановлено на шаге 3 из 3 (запись настроек в МК с "
                    "проверкой).\nСостояние МК: новая прошивка с заводскими настройками",
                    kPrepareSettingsRegion}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CliServiceGang, EveryPortGetsAVisitOfItsOwnWithItsOwnBackup) {
  const TempDir dir;
  std::vector<std::unique_ptr<SimProcess>> sims;
  QStringList args;
  for (int i = 0; i < 2; ++i) {
    sims.push_back(std::make_unique<SimProcess>(
        QStringList{"--power-delay", "0", "--dump", dir.QtFile("dump" + QString::number(i))}));
    args << "--port" << QString::fromStdString(sims.back()->PtyPath());
  }
  const QString rom = dir.QtFile("firmware.rom");
  ASSERT_EQ(QProcess::execute(PIC32BOOT_SIM_PATH, {"--make-rom", rom, "--blocks", "1"}), 0);

  CliProcess cli(args + QStringList{"service", rom, "--dir", dir.QtFile("backups"), "--yes"});
  ASSERT_EQ(cli.WaitForExit(), 0) << cli.Err().toStdString();
  const QStringList backups = QDir(dir.QtFile("backups")).entryList({"*.brev"}, QDir::Files);
  EXPECT_EQ(backups.size(), 2);
  for (const QString& backup : backups) EXPECT_TRUE(cli.Out().contains(backup));
  EXPECT_EQ(cli.Out().count("0 выполнено"), 2) << cli.Out().toStdString();
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(sims[static_cast<size_t>(i)]->Stop(), 0);
    EXPECT_EQ(ReadAll(dir.QtFile("dump" + QString::number(i) + "/block_9D000000.bin")),
              ReadAll(rom).left(4096));
  }
}

}  // namespace

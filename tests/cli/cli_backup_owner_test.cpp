// Whose a backup is: restore FILE and service --backup FILE look the file up in the service record
// by its SHA-256 and refuse another device's backup before anything is written to the device,
// unless --other-device is given; a backup the record cannot place is written with a note. The
// command line runs in this process against pic32boot-sim, with a USB lookup that gives the
// simulator's pseudo-terminal the serial number of the moment.

#include <QJsonObject>
#include <algorithm>

#include "cli_in_process.h"
#include "fake_usb.h"
#include "service_record.h"
#include "sim_fixture.h"

namespace {

struct OwnerCase {
  const char* name;
  const char* madeOn;     // the port's serial number when the backup was made; "": none
  bool recorded;          // the backup's line is in the record the command reads
  const char* writtenOn;  // the port's serial number when the command runs; "": none
  QStringList args;       // "FILE" stands for the backup, "ROM" for a firmware file
  int status;
  bool written;              // the command sent any request that writes the device
  const char* said;          // a line said on standard error, "FILE" for the backup; "": none
  bool otherDeviceRecorded;  // the command's record line has "otherDevice":true
};

class CliBackupOwner : public CliAgainstSimulator,
                       public ::testing::WithParamInterface<OwnerCase> {};

bool WritesDevice(const std::vector<int>& sent) {
  return std::any_of(sent.begin(), sent.end(), [](int command) {
    return command == kProgramBlock || command == kFinishLoading ||
           command == kPrepareSettingsRegion || command == kLoadSettingsChunk ||
           command == kStoreSettingsRegion;
  });
}

TEST_P(CliBackupOwner, RefusesAnotherDevicesBackupBeforeWritingAnything) {
  const OwnerCase& c = GetParam();
  StartSim({"--power-delay", "0"});
  const QString record = Path("record.jsonl");
  // The backup, read from the device while its port had the serial number `madeOn`.
  const FakeUsb madeUsb({{DevicePort(pty_.toStdString(), c.madeOn)}});
  const CliRun backup =
      RunCli({"--trace-dir", Path("traces"), "--port", pty_, "--record",
              c.recorded ? record : Path("elsewhere.jsonl"), "backup", "--dir", Path("backups")},
             madeUsb);
  ASSERT_EQ(backup.status, 0) << backup.err;
  const QString file = QString::fromStdString(backup.out).trimmed();
  const size_t sentBefore = Sent().size();

  const FakeUsb usb({{DevicePort(pty_.toStdString(), c.writtenOn)}});
  QStringList args{"--trace-dir", Path("traces"), "--port", pty_, "--record", record};
  for (const QString& a : c.args) {
    args << (a == "FILE" ? file : a == "ROM" ? MakeRom("firmware.rom", 1) : a);
  }
  const CliRun run = RunCli(args, usb);
  EXPECT_EQ(run.status, c.status) << run.err;
  ASSERT_EQ(StopSim(), 0);
  const std::vector<int> sent = Sent();
  ASSERT_GE(sent.size(), sentBefore);
  EXPECT_EQ(WritesDevice(std::vector<int>(sent.begin() + sentBefore, sent.end())), c.written)
      << run.err;

  if (*c.said) {
    QString said = QString::fromUtf8(c.said);
    said.replace("FILE", file);
    EXPECT_NE(run.err.find(said.toStdString() + "\n"), std::string::npos) << run.err;
  } else {
    EXPECT_EQ(run.err.find("не проверено"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("другого МК"), std::string::npos) << run.err;
  }
  const std::optional<platform::RecordContents> lines = platform::ReadRecord(record.toStdString());
  ASSERT_TRUE(lines);
  ASSERT_FALSE(lines->lines.empty());
  const QJsonObject last = lines->lines.back();
  EXPECT_EQ(last.value("status").toInt(-1), c.status);
  EXPECT_EQ(last.value("otherDevice").toBool(false), c.otherDeviceRecorded);
}

const QStringList kRestore{"restore", "FILE", "--yes"};
const QStringList kResume{"service", "ROM", "--backup", "FILE", "--yes"};
constexpr char kRefusal[] =
    "Резервная копия FILE сделана с другого МК (серийный номер A1), а подключён МК с серийным "
    "номером B2. В МК ничего не записано. Чтобы всё же записать её, добавьте --other-device.";
constexpr char kLetThrough[] =
    "Резервная копия FILE сделана с другого МК (серийный номер A1), а подключён МК с серийным "
    "номером B2. Записывается, как задано --other-device.";

INSTANTIATE_TEST_SUITE_P(
    Cases, CliBackupOwner,
    ::testing::Values(
        OwnerCase{"RestoreIntoTheSameDevice", "A1", true, "A1", kRestore, 0, true, "", false},
        OwnerCase{"RestoreIntoAnotherDevice", "A1", true, "B2", kRestore, 3, false, kRefusal,
                  false},
        OwnerCase{"RestoreIntoAnotherDeviceWithOtherDevice", "A1", true, "B2",
                  kRestore + QStringList{"--other-device"}, 0, true, kLetThrough, true},
        OwnerCase{"RestoreOfABackupTheRecordDoesNotHold", "A1", false, "B2", kRestore, 0, true,
                  "Резервной копии нет в журнале обслуживания: чей это файл, не проверено.", false},
        OwnerCase{"RestoreThroughAPortWithoutSerial", "A1", true, "", kRestore, 0, true,
                  "У порта МК нет серийного номера USB: чья это резервная копия, не проверено.",
                  false},
        OwnerCase{"RestoreOfABackupMadeThroughAPortWithoutSerial", "", true, "B2", kRestore, 0,
                  true,
                  "В журнале обслуживания у резервной копии нет серийного номера МК: чей это "
                  "файл, не проверено.",
                  false},
        OwnerCase{"ResumedVisitOnTheSameDevice", "A1", true, "A1", kResume, 0, true, "", false},
        // Refused before the upload, which would have reset the device's settings.
        OwnerCase{"ResumedVisitOnAnotherDevice", "A1", true, "B2", kResume, 3, false, kRefusal,
                  false},
        OwnerCase{"ResumedVisitOnAnotherDeviceWithOtherDevice", "A1", true, "B2",
                  kResume + QStringList{"--other-device"}, 0, true, kLetThrough, true}),
    [](const ::testing::TestParamInfo<OwnerCase>& info) { return info.param.name; });

// The refused visit says what it left and offers no command that would write the backup.
TEST_F(CliAgainstSimulator, ARefusedResumedVisitLeavesTheDeviceUntouchedAndSaysSo) {
  StartSim({"--power-delay", "0"});
  const QString record = Path("record.jsonl");
  const CliRun backup = RunCli({"--trace-dir", Path("traces"), "--port", pty_, "--record", record,
                                "backup", "--dir", Path("backups")},
                               FakeUsb({{DevicePort(pty_.toStdString(), "A1")}}));
  ASSERT_EQ(backup.status, 0) << backup.err;
  const std::string file = QString::fromStdString(backup.out).trimmed().toStdString();
  const CliRun run =
      RunCli({"--trace-dir", Path("traces"), "--port", pty_, "--record", record, "service",
              MakeRom("firmware.rom", 1), "--backup", QString::fromStdString(file), "--yes"},
             FakeUsb({{DevicePort(pty_.toStdString(), "B2")}}));
  EXPECT_EQ(run.status, 3) << run.err;
  const std::string ending =
      "Обслуживание остановлено на шаге 2 из 3 (загрузка прошивки).\n"
      "Состояние МК: прошивка и настройки не изменены.\n"
      "Резервная копия настроек: " +
      file + "\n";
  EXPECT_NE(run.err.find(ending), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("Чтобы закончить обслуживание"), std::string::npos) << run.err;
}

TEST(CliBackupOwnerUsage, OtherDeviceWithoutBackupIsWrongUsage) {
  const FakeUsb usb;
  const CliRun run =
      RunCli({"--port", "/dev/null", "service", "firmware.rom", "--other-device", "--yes"}, usb);
  EXPECT_EQ(run.status, 2) << run.err;
  EXPECT_NE(run.err.find("--other-device requires --backup"), std::string::npos) << run.err;
}

}  // namespace

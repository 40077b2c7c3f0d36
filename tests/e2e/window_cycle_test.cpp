// A technician's full service visit through the window, offscreen, against pic32boot-sim on a
// pseudo-terminal with the real QSerialPort: step 1 (backup), step 2 (upload), step 3 (restore of
// the backup, read back). The boxes and file dialogs are answered by the test.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>

#include "Main32.h"
#include "file_io.h"
#include "qt_platform.h"
#include "qt_serial_handle.h"
#include "rom_file.h"
#include "scripted_ui.h"
#include "service_record.h"
#include "settings_layout.h"
#include "sim_process.h"
#include "temp_dir.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Factory settings whose entries the user has changed (the device keeps their checksums right).
Bytes UserSettings() {
  // Each byte of each entry except its last four is XORed with 0x3C. An entry of length 10 gets
  // bytes 0 to 5 changed, and an entry of four bytes or fewer is left as it is. SealEntry is then
  // applied to the changed entry.
  Bytes memory = sim::FactorySettings(sim::kDefaultFatVersion);
  for (const sim::FatEntry& entry : sim::ReadFat(memory)) {
    for (uint16_t k = 0; k + 4u < entry.length; ++k) memory[entry.address + k] ^= 0x3C;
    sim::SealEntry(memory, entry);
  }
  return memory;
}

Bytes ReadBytes(const QString& path) {
  // Reads at most 1 MiB (1 << 20 bytes) and keeps only the bytes.
  return platform::ReadUserFile(path.toStdString(), 1 << 20).bytes;
}

// Runs the three buttons in order on one form: backup, upload of the ROM file, then restore of
// that backup, which is read back. Afterwards the dump must hold the ROM's blocks and the original
// user settings, and the record must hold one line per step.
TEST(WindowServiceVisit, BackupUploadAndRestoreLeaveTheFirmwareInAndTheSettingsAsTheyWere) {
  TempDir dir;
  const Bytes settings = UserSettings();
  ASSERT_TRUE(platform::WriteFileWhole(dir.QtFile("start.bin").toStdString(), settings));
  const std::string rom = dir.QtFile("firmware.rom").toStdString();
  // Type 7 and version 0x8102 match what the simulator reports on identify, and the record lines
  // below expect the same pair.
  ASSERT_TRUE(sim::WriteRomFile(rom, 7, 0x8102, 3, 0x1D000000));
  SimProcess sim(
      {"--power-delay", "0", "--settings", dir.QtFile("start.bin"), "--dump", dir.QtFile("dump")});
  ASSERT_FALSE(sim.PtyPath().empty());

  // The ini file sits beside the program path and maps COM1 to the pseudo-terminal with CRLF line
  // ends, so the form's link takes port 1.
  const QString program = dir.QtFile("app/pic32boot");
  ASSERT_TRUE(QDir().mkpath(dir.QtFile("app")));
  ASSERT_TRUE(
      platform::WriteFileWhole(dir.QtFile("app/pic32boot.ini").toStdString(),
                               "[Ports]\r\nCOM1=" + sim.PtyPath() + "\r\n[RS232]\r\nPort=1\r\n"));

  platform::ScriptedUi ui;
  platform::QtSerialHandle serial;
  platform::SteadyClock clock;
  platform::QtMessageLoop messages;
  platform::SystemPriority priority;
  app::AppContext context{
      serial,   clock, messages,
      priority, ui,    {program.toStdString(), dir.QtFile("user").toStdString(), true}};
  std::string backup;
  {
    app::TMainForm form(context);
    form.show();
    ASSERT_TRUE(context.link);
    ASSERT_EQ(context.link->PortNumber, 1);

    // Backup shows exactly one info message, and its text ends in the backup's file name, relative
    // to the app folder. The port is closed again once the step is over.
    form.bGetParamsClick();
    ASSERT_EQ(ui.shown.size(), 1u);
    const std::string saved = "info: Настройки сохранены в файл ";
    ASSERT_EQ(ui.shown[0].substr(0, saved.size()), saved);
    backup = dir.QtFile("app").toStdString() + "/" + ui.shown[0].substr(saved.size());
    EXPECT_EQ(platform::ReadUserFile(backup, 1 << 20).bytes.size(), 4066u);
    EXPECT_FALSE(serial.IsOpen());

    ui.fileChoices.push_back(rom);
    form.bLoadProgClick();
    ASSERT_EQ(ui.shown.size(), 2u);
    EXPECT_EQ(ui.shown[1],
              "info: Загрузка окончена. Производится сброс настроек. Через 10 секуд отключите МК "
              "от компьютера.");

    // Restore uses the queued Yes for its question and the backup path for its file dialog. It
    // adds two shown entries: the question and the final info.
    ui.confirmations.push_back(platform::kAnswerYes);
    ui.fileChoices.push_back(backup);
    form.bSetParamsClick();
    ASSERT_EQ(ui.shown.size(), 4u);
    // What was written was read back and found equal to the file.
    EXPECT_EQ(ui.shown[3],
              "info: Настройки записаны в МК\nПроверено: настройки в МК совпадают с файлом.");
    EXPECT_EQ(form.SettingsVersion, 0x8102);
    EXPECT_FALSE(serial.IsOpen());
    form.close();
  }
  // The simulator is stopped only after the form is closed and destroyed, and it must exit with
  // code 0.
  ASSERT_EQ(sim.Stop(), 0);

  const Bytes image = platform::ReadUserFile(rom, 1 << 20).bytes;
  // Each uploaded 4096-byte block is dumped under its address in hex. For i = 1 the file is
  // dump/block_9D001000.bin, which is compared with bytes 4096 to 8191 of the ROM file.
  for (uint32_t i = 0; i < 3; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "dump/block_%08X.bin", 0x9D000000 + 4096 * i);
    EXPECT_EQ(ReadBytes(dir.QtFile(name)),
              Bytes(image.begin() + 4096 * i, image.begin() + 4096 * (i + 1)))
        << name;
  }
  // The upload reset the settings to the factory's at the next power-up; the restore brought the
  // user's back.
  EXPECT_EQ(ReadBytes(dir.QtFile("dump/settings.bin")), settings);

  // One line of the service record per step, in the per-user data folder.
  const std::optional<platform::RecordContents> record =
      platform::ReadRecord(dir.QtFile("user/service-record.jsonl").toStdString());
  ASSERT_TRUE(record);
  // The lines follow the order of the steps, and each has status 0 plus the port number and path
  // the link used.
  ASSERT_EQ(record->lines.size(), 3u);
  const char* const commands[] = {"backup", "upload", "restore"};
  for (int i = 0; i < 3; ++i) {
    const QJsonObject& line = record->lines[static_cast<size_t>(i)];
    EXPECT_EQ(line.value("program").toString(), "pic32boot");
    EXPECT_EQ(line.value("command").toString(), commands[i]);
    EXPECT_EQ(line.value("status").toInt(-1), 0);
    EXPECT_EQ(line.value("port").toInt(), 1);
    EXPECT_EQ(line.value("portPath").toString().toStdString(), sim.PtyPath());
    EXPECT_EQ(line.value("deviceType").toInt(), 7) << commands[i];
    EXPECT_EQ(line.value("deviceVersion").toInt(), 0x8102) << commands[i];
  }
  EXPECT_EQ(record->lines[0].value("backup").toString().toStdString(), backup);
  EXPECT_EQ(record->lines[1].value("firmware").toString().toStdString(), rom);
  EXPECT_EQ(record->lines[1].value("firmwareSize").toInteger(), 3 * 4096 + 7);
  EXPECT_EQ(record->lines[2].value("restored").toString().toStdString(), backup);
  EXPECT_EQ(record->lines[2].value("verified"), QJsonValue(true));
}

}  // namespace

int main(int argc, char* argv[]) {
  // The offscreen platform must be set before QApplication is built, so the window can be shown
  // without a display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

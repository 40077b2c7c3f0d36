// The settings backup against the simulated device.

#include "backup.h"

#include <filesystem>

#include "boot_fixture.h"
#include "fake_usb.h"
#include "file_io.h"
#include "link_error.h"
#include "settings_file.h"

namespace {

using Bytes = std::vector<uint8_t>;

// SetUp builds the device with default options, so power delay is 0 and the first Identify is
// answered. It then fixes env->now at 2021-03-05 09:07, so every backup in a test is named for the
// same minute, "2021_03_05_09_07".
class BackupTest : public StepFixture {
 protected:
  // The backup, with the path it reports written put into `written`.
  boot::StepReport BackupInto(std::string& written) {
    // Copies report.backupWritten out for the tests that compare or reread the written path, and
    // still returns the whole report so they can check its outcome.
    boot::StepReport report = boot::Backup(*env);
    written = report.backupWritten;
    return report;
  }
  void SetUp() override {
    MakeDevice();
    env->now = [] { return boot::LocalDateTime{2021, 3, 5, 9, 7}; };
  }
  std::vector<std::string> FilesInFolder() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(Folder())) {
      names.push_back(entry.path().filename().string());
    }
    // Sorted so the comparison does not depend on the order in which the directory is walked.
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(BackupTest, ReadsPages1To127AndWritesTheVersionAndScrambledImage) {
  // Address 40 lies in 32..4095, the range the image holds, so the check on the parsed image shows
  // the file carries the device's own memory.
  device->device.SettingsMemory()[40] = 0x42;  // something of its own in the image
  // Copied after the change and before the backup, so it is exactly what the device held while it
  // was read.
  const Bytes memory = device->device.SettingsMemory();
  std::string written;
  EXPECT_EQ(BackupInto(written), boot::Outcome::Done);

  // One Identify, then a command 5 read for each page from 1 to 127 with 0 as the second byte;
  // page 0 is never requested.
  std::vector<std::string> expected{"06 FC 01 00 01 FC"};
  for (int p = 1; p <= 127; ++p) {
    expected.push_back(Hex(BootRequest(5, {static_cast<uint8_t>(p), 0})));
  }
  EXPECT_EQ(Frames(), expected);
  EXPECT_EQ(written, Folder() + "/2021_03_05_09_07.brev");
  const Bytes file = platform::ReadUserFile(written, 1 << 20).bytes;
  // 4066 bytes are 2 version bytes plus the 4064-byte image (4096 − 32).
  ASSERT_EQ(file.size(), 4066u);
  // The version bytes come low byte first: 0x02, 0x81 is version 0x8102, the same value the step
  // stores in state.SettingsVersion.
  EXPECT_EQ(file[0], 0x02);
  EXPECT_EQ(file[1], 0x81);
  const auto parsed = boot::ParseSettingsFile(file);
  EXPECT_EQ(parsed->Image, Bytes(memory.begin() + 32, memory.begin() + 4096));
  EXPECT_EQ(state.SettingsVersion, 0x8102);
  EXPECT_EQ(ui.shown,
            std::vector<std::string>{"info: Настройки сохранены в файл 2021_03_05_09_07.brev"});
  EXPECT_FALSE(serial.IsOpen());
  EXPECT_EQ(ui.liveProgress, nullptr);
}

// The gauge holds 128 values, one before the reads and one per page. The checked values match
// 100·p/127 rounded to the nearest whole: page 1 gives 0.79 → 1, page 3 gives 2.36 → 2, and page
// 64 gives 50.39 → 50.
TEST_F(BackupTest, GaugeFollowsThePagesAndCancelGoesOnceTheDeviceAnswered) {
  EXPECT_EQ(boot::Backup(*env), boot::Outcome::Done);
  const auto& gauge = ui.lastProgress.progress;
  ASSERT_EQ(gauge.size(), 128u);
  EXPECT_EQ(gauge[0], 0);
  EXPECT_EQ(gauge[1], 1);    // page 1
  EXPECT_EQ(gauge[3], 2);    // page 3
  EXPECT_EQ(gauge[64], 50);  // page 64
  EXPECT_EQ(gauge[127], 100);
  // The device answered at once: no request to reconnect its power.
  EXPECT_EQ(ui.lastProgress.labels, (std::vector<std::string>{"Чтение настроек..."}));
  // With no reconnect prompt shown, the cancel button is hidden by the time the step ends.
  EXPECT_FALSE(ui.lastProgress.cancelVisible);
}

TEST_F(BackupTest, BackupInTheSameMinuteNeverReplacesTheFirst) {
  std::string first, second, third;
  ASSERT_EQ(BackupInto(first), boot::Outcome::Done);
  const Bytes firstBytes = platform::ReadUserFile(first, 1 << 20).bytes;
  // Flipping byte 100 makes the later backups differ in content, so the inequality below shows a
  // new file was written rather than the first one reused.
  device->device.SettingsMemory()[100] ^= 0xFF;
  ASSERT_EQ(BackupInto(second), boot::Outcome::Done);
  ASSERT_EQ(BackupInto(third), boot::Outcome::Done);
  EXPECT_EQ(second, Folder() + "/2021_03_05_09_07_2.brev");
  EXPECT_EQ(third, Folder() + "/2021_03_05_09_07_3.brev");
  EXPECT_EQ(platform::ReadUserFile(first, 1 << 20).bytes, firstBytes);
  EXPECT_NE(platform::ReadUserFile(second, 1 << 20).bytes, firstBytes);
  EXPECT_EQ(ui.shown.back(), "info: Настройки сохранены в файл 2021_03_05_09_07_3.brev");
  EXPECT_EQ(FilesInFolder(),
            (std::vector<std::string>{"2021_03_05_09_07.brev", "2021_03_05_09_07_2.brev",
                                      "2021_03_05_09_07_3.brev"}));
}

// The injected fault makes the device drop the read of page 50 on each of its three attempts.
TEST_F(BackupTest, FailedPageLeavesNoFileAndEndsFailedWithTheLinksMessage) {
  std::string error;
  device->device.AddFault(*sim::ParseFault("drop:cmd=5:at=50:count=3", error));
  {
    const boot::StepReport report = boot::Backup(*env);
    EXPECT_EQ(report, boot::Outcome::Failed);
    EXPECT_EQ(report.stage, boot::Stage::Read);
    EXPECT_EQ(report.message,
              "RS232. Нет связи. Проверьте правильность соединения PC и устройства.");
  }
  // 49 reads for pages 1 to 49, then three attempts at page 50 before the step gives up.
  EXPECT_EQ(FramesOf(5).size(), 49u + 3);
  // A read that fails midway leaves no partial file in the folder.
  EXPECT_TRUE(FilesInFolder().empty());
  EXPECT_FALSE(serial.IsOpen());
  EXPECT_EQ(ui.liveProgress, nullptr);
}

// The message names the file and the folder and says why in the user's words (a full disk says
// "на диске нет места": tests/platform/file_io_test.cpp).

TEST_F(BackupTest, FolderThatCannotBeWrittenIsRefusedAndLeavesNoFile) {
  // A subfolder that does not exist makes the save fail after the reads. The step is refused at
  // the Save stage with the file name, the folder and the system's reason.
  env->backupDir = Folder() + "/missing";
  const boot::StepReport report = boot::Backup(*env);
  EXPECT_EQ(report, boot::Outcome::Refused);
  EXPECT_EQ(report.stage, boot::Stage::Save);
  EXPECT_EQ(report.message, "Не могу записать файл 2021_03_05_09_07.brev в папку " + Folder() +
                                "/missing (нет такого файла или папки).");
  EXPECT_EQ(ui.errors, std::vector<std::string>{report.message});
  EXPECT_TRUE(FilesInFolder().empty());
  EXPECT_FALSE(serial.IsOpen());
}

// A power delay of 1000000 ms means the bootloader never answers, and the scripted user cancels on
// the first progress window. So no page is read, nothing is shown and no file is written.
TEST_F(BackupTest, CancelWhileWaitingWritesNothing) {
  sim::DeviceOptions options = DefaultOptions();
  options.powerDelayMs = 1000000;
  MakeDevice(options);
  ui.onProgress = [](platform::ScriptedProgress& p) { p.cancelled = true; };
  EXPECT_EQ(boot::Backup(*env), boot::Outcome::Cancelled);
  EXPECT_TRUE(ui.shown.empty());
  EXPECT_TRUE(FilesInFolder().empty());
  EXPECT_TRUE(FramesOf(5).empty());
  EXPECT_FALSE(serial.IsOpen());
  EXPECT_EQ(ui.liveProgress, nullptr);
}

// A step learns its device's USB serial number from its own port alone: a list of every serial
// port of the machine walks thousands of files under /sys, once per step on every port of a gang.
TEST_F(BackupTest, LooksUpOnlyItsOwnPortsUsbIdentityNeverTheWholeList) {
  // Port 1's own path carries serial number "SN7". Calls() counts full listings and PortAtCalls()
  // counts lookups of a single port.
  FakeUsb usb;
  usb.Set({DevicePort(platform::DefaultPortPath(1), "SN7"), DevicePort("/dev/ttyACM5", "SN8")});
  // Built like the fixture's env but with the counting `usb` instead of noUsb. The same `now`
  // keeps the file name fixed.
  boot::StepEnv counted{*link, ui, files, messages, clock, usb, state, Folder()};
  counted.now = env->now;
  const boot::StepReport report = boot::Backup(counted);
  EXPECT_EQ(report.outcome, boot::Outcome::Done);
  EXPECT_EQ(report.usbSerial, "SN7");
  EXPECT_EQ(usb.Calls(), 0u);
  EXPECT_EQ(usb.PortAtCalls(), 1u);
}

}  // namespace

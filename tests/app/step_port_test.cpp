// The window's steps against the simulated device on the in-memory ports: a step talks only to
// the port named in the ini file (or chosen by hand) and waits for it; with none named, to the
// device's own USB port; and the restore's file dialog opens where the backup step writes.

#include <gtest/gtest.h>

#include <QDir>
#include <QFileDialog>
#include <QPushButton>
#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <utility>

#include "form_rig.h"
#include "in_process_device.h"
#include "port_table.h"
#include "step_rig.h"

namespace apptest {
namespace {

size_t OpenAttemptsOn(const FormRig& rig, int n) {
  const auto& attempts = rig.serial.openAttempts;
  return static_cast<size_t>(
      std::count(attempts.begin(), attempts.end(), platform::DefaultPortPath(n)));
}

bool BackupSaved(const platform::ScriptedUi& ui) {
  return ui.shown.size() == 1 && ui.shown[0].rfind(kSaved, 0) == 0;
}

TEST(StepPort, NamedPortAbsentAtStartIsWaitedForAndTheForeignPortNeverOpened) {
  FormRig rig;
  rig.AddPort(17);  // /dev/ttyS0: free, with another device behind it
  platform::MemoryLine& devicePort = rig.AddPort(1);
  devicePort.present = false;  // the device is not plugged in yet
  InProcessDevice device(devicePort, AnswersAtOnce());
  rig.WriteIni("[RS232]\r\nPort=1\r\n");
  app::TMainForm& form = rig.Start();
  ASSERT_EQ(rig.context.link->PortNumber, 1);
  EXPECT_TRUE(rig.ui.errors.empty());

  // The device comes on the second look of the wait. A step that waits elsewhere is cancelled
  // after a while, so that the test ends either way.
  int looksInTheWait = 0;
  rig.serial.onOpen = [&](const std::string& path) {
    if (!rig.ui.liveProgress) return;
    if (path == platform::DefaultPortPath(1) && ++looksInTheWait == 2) devicePort.present = true;
    if (rig.serial.openAttempts.size() > 50) rig.ui.liveProgress->cancelled = true;
  };
  form.bGetParams->click();

  EXPECT_TRUE(BackupSaved(rig.ui)) << ::testing::PrintToString(rig.ui.shown);
  EXPECT_GE(looksInTheWait, 2);
  EXPECT_EQ(OpenAttemptsOn(rig, 17), 0u);
  EXPECT_TRUE(rig.serial.Line(platform::DefaultPortPath(17)).events.empty());
  EXPECT_EQ(rig.context.link->PortNumber, 1);
  ASSERT_TRUE(rig.Close());
  EXPECT_EQ(rig.IniValue("RS232", "Port"), "1");
}

// No port named (no ini file): a step looks for the port with the device's USB id 04D8:000A,
// waits for one to appear, asks which one when there are two, and never opens another port (here
// a free /dev/ttyS0, COM17, with another device behind it). A port it found itself is not kept,
// and not stored when the window closes; one the user chose is.
struct NoPortCase {
  const char* name;
  std::vector<std::pair<int, const char*>> devicePorts;  // port number, serial number
  bool pluggedInDuringTheWait = false;                   // the first device port appears late
  std::vector<std::optional<int>> choices;               // answers to the port dialog
  std::vector<std::string> entriesOffered;               // what the port dialog listed
  int deviceOn = 0;  // the port whose device answers; 0: none, the wait is cancelled
  bool backupSaved = false;
  int portAfterStep = 0;
};

void PrintTo(const NoPortCase& c, std::ostream* os) {
  *os << c.name;
}

class StepWithNoPortNamed : public ::testing::TestWithParam<NoPortCase> {};

TEST_P(StepWithNoPortNamed, UsesTheDevicesOwnUsbPortAndNeverAStrangersNorStoresOne) {
  const NoPortCase& c = GetParam();
  FormRig rig;
  rig.AddPort(17);
  std::vector<std::unique_ptr<InProcessDevice>> devices;
  for (const auto& [number, serial] : c.devicePorts) {
    devices.push_back(
        std::make_unique<InProcessDevice>(rig.AddDevicePort(number, serial), AnswersAtOnce()));
  }
  platform::MemoryLine* late = nullptr;
  if (c.pluggedInDuringTheWait) {
    late = &rig.serial.Line(platform::DefaultPortPath(c.devicePorts.front().first));
    late->present = false;
  }
  app::TMainForm& form = rig.Start();
  ASSERT_EQ(rig.context.link->PortNumber, 0);
  for (const std::optional<int>& choice : c.choices) rig.ui.portChoices.push_back(choice);
  // The late device is plugged in on the wait's third look; a wait that goes on is cancelled.
  int looks = 0;
  rig.serial.onOpen = [&](const std::string&) {
    if (!rig.ui.liveProgress) return;
    if (late && ++looks == 3) late->present = true;
    if (rig.serial.openAttempts.size() > 40) rig.ui.liveProgress->cancelled = true;
  };

  form.bGetParams->click();

  EXPECT_EQ(BackupSaved(rig.ui), c.backupSaved) << ::testing::PrintToString(rig.ui.shown);
  EXPECT_EQ(rig.ui.lastPortEntries, c.entriesOffered);
  EXPECT_EQ(OpenAttemptsOn(rig, 17), 0u);
  EXPECT_TRUE(rig.serial.Line(platform::DefaultPortPath(17)).events.empty());
  if (c.deviceOn != 0) {
    EXPECT_GE(OpenAttemptsOn(rig, c.deviceOn), 1u);
  }
  if (late) {
    EXPECT_GE(looks, 3);
  }
  if (c.devicePorts.empty()) {
    // The wait names whom it waits for, not the number it borrowed for the search.
    const std::vector<std::string>& details = rig.ui.lastProgress.details;
    ASSERT_FALSE(details.empty());
    EXPECT_EQ(details.front(),
              "МК (USB id 04D8:000A): порт не найден: МК не подключён. Ожидание 0 с.");
  }
  EXPECT_EQ(rig.context.link->PortNumber, c.portAfterStep);
  // The number the search used stands for its own device again.
  EXPECT_EQ(rig.context.link->PortPath(32), "/dev/ttyS15");
  EXPECT_FALSE(rig.serial.IsOpen());
  ASSERT_TRUE(rig.Close());
  EXPECT_EQ(rig.IniValue("RS232", "Port"), std::to_string(c.portAfterStep));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StepWithNoPortNamed,
    ::testing::Values(
        NoPortCase{"DevicePlugged", {{2, "PB0001"}}, false, {}, {}, 2, true, 0},
        NoPortCase{"DevicePluggedInDuringTheWait", {{3, "PB0001"}}, true, {}, {}, 3, true, 0},
        NoPortCase{"NoDeviceTheWaitGoesOnUntilCancel", {}, false, {}, {}, 0, false, 0},
        NoPortCase{"TwoDevicesTheUserChooses",
                   {{1, "PB0001"}, {2, "PB0002"}},
                   false,
                   {1},
                   {"COM1 (/dev/ttyACM0, PB0001)", "COM2 (/dev/ttyACM1, PB0002)"},
                   2,
                   true,
                   2},
        NoPortCase{"TwoDevicesTheUserCancels",
                   {{1, "PB0001"}, {2, "PB0002"}},
                   false,
                   {std::nullopt},
                   {"COM1 (/dev/ttyACM0, PB0001)", "COM2 (/dev/ttyACM1, PB0002)"},
                   0,
                   false,
                   0}),
    [](const ::testing::TestParamInfo<NoPortCase>& info) { return info.param.name; });

// A stored port stays the user's, even a /dev/ttyS* port the device never answered on: the step
// waits there, not on the device's USB port, and the ini file keeps it.
TEST(StepPort, StoredPortIsKeptEvenWhereTheDeviceNeverAnswered) {
  FormRig rig;
  rig.AddPort(17);
  InProcessDevice device(rig.AddDevicePort(1), AnswersAtOnce());
  rig.WriteIni("[RS232]\r\nPort=17\r\n");
  app::TMainForm& form = rig.Start();
  ASSERT_EQ(rig.context.link->PortNumber, 17);
  rig.serial.onOpen = [&](const std::string&) {
    if (rig.ui.liveProgress && rig.serial.openAttempts.size() > 20) {
      rig.ui.liveProgress->cancelled = true;
    }
  };
  form.bGetParams->click();
  EXPECT_FALSE(BackupSaved(rig.ui));
  EXPECT_EQ(OpenAttemptsOn(rig, 1), 0u);
  EXPECT_EQ(rig.context.link->PortNumber, 17);
  ASSERT_TRUE(rig.Close());
  EXPECT_EQ(rig.IniValue("RS232", "Port"), "17");
}

struct FolderCase {
  const char* name;
  bool programDirWritable;  // false: an installed copy, which keeps its files per user
};

class RestoreDialogFolder : public ::testing::TestWithParam<FolderCase> {};

TEST_P(RestoreDialogFolder, IsTheFolderTheBackupIsWrittenTo) {
  FormRig rig;
  rig.context.place.programDirWritable = GetParam().programDirWritable;
  InProcessDevice device(rig.AddDevicePort(1), AnswersAtOnce());
  app::TMainForm& form = rig.Start();

  form.bGetParams->click();
  ASSERT_TRUE(BackupSaved(rig.ui)) << ::testing::PrintToString(rig.ui.shown);
  const std::string name = rig.ui.shown[0].substr(sizeof kSaved - 1);
  std::vector<std::string> found;
  for (const std::string& folder : {rig.ProgramDir(), rig.context.place.userDataDir}) {
    if (std::filesystem::exists(folder + "/" + name)) found.push_back(folder);
  }
  ASSERT_EQ(found.size(), 1u) << name;
  EXPECT_EQ(QDir(form.OpenDialog2->directory()).canonicalPath().toStdString(),
            QDir(QString::fromStdString(found[0])).canonicalPath().toStdString());
}

INSTANTIATE_TEST_SUITE_P(Cases, RestoreDialogFolder,
                         ::testing::Values(FolderCase{"PortableCopy", true},
                                           FolderCase{"InstalledCopy", false}),
                         [](const ::testing::TestParamInfo<FolderCase>& info) {
                           return info.param.name;
                         });

// The ini file binds a port number to something that is no serial line: the step says so in an
// error box and sends nothing, instead of writing frames into the console. (The real port handle
// does not even open it: tests/e2e/serial_handle_test.cpp.)
TEST(StepPort, APortBoundToTheConsoleIsRefusedWithABoxAndNothingIsSent) {
  ASSERT_TRUE(std::filesystem::exists("/dev/console")) << "needs the system's /dev/console";
  FormRig rig;
  platform::MemoryLine& console = rig.serial.Line("/dev/console");
  rig.WriteIni("[Ports]\r\nCOM1=/dev/console\r\n[RS232]\r\nPort=1\r\n");
  app::TMainForm& form = rig.Start();
  rig.ui.errors.clear();
  form.bGetParams->click();
  EXPECT_EQ(rig.ui.errors, std::vector<std::string>{
                               "/dev/console — не последовательный порт (это системная консоль)."});
  EXPECT_TRUE(console.writes.empty());
  ASSERT_TRUE(rig.Close());
}

// A [Ports] line that is not taken is said when the window starts, with its line; its number then
// stands for no port at all, never for the device at the default path.
TEST(StepPort, ABindingNotTakenIsSaidAndItsPortIsNeverTheDefaultOne) {
  FormRig rig;
  platform::MemoryLine& defaultPort = rig.AddPort(1);  // /dev/ttyACM0, with a device behind it
  InProcessDevice device(defaultPort, AnswersAtOnce());
  rig.WriteIni("[Ports]\r\nCOM1=ttyACM0\r\n[RS232]\r\nPort=1\r\n");
  app::TMainForm& form = rig.Start();
  // The only device is behind the number that stands for no port now: no port is free either.
  EXPECT_EQ(rig.ui.errors,
            (std::vector<std::string>{"Файл " + rig.IniPath() +
                                          ", строка 2: привязка COM1 не принята (путь не "
                                          "абсолютный), порт COM1 не используется.",
                                      "Нет свободного COM-порта!"}));
  rig.ui.errors.clear();
  form.bGetParams->click();
  EXPECT_EQ(rig.ui.errors,
            std::vector<std::string>{
                "Порт COM1 не используется: его привязка в разделе [Ports] ini-файла не принята."});
  EXPECT_EQ(OpenAttemptsOn(rig, 1), 0u);
  EXPECT_TRUE(defaultPort.writes.empty());
  ASSERT_TRUE(rig.Close());
}

}  // namespace
}  // namespace apptest

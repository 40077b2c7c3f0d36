// The window's steps against the simulated device on the in-memory ports: a step talks only to
// the port named in the ini file (or chosen by hand) and waits for it, and the restore's file
// dialog opens where the backup step writes.

#include <gtest/gtest.h>

#include <QDir>
#include <QFileDialog>
#include <QPushButton>
#include <algorithm>
#include <filesystem>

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
  ASSERT_EQ(app::Link->PortNumber, 1);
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
  EXPECT_EQ(app::Link->PortNumber, 1);
  ASSERT_TRUE(rig.Close());
  EXPECT_EQ(rig.IniValue("RS232", "Port"), "1");
}

struct NoPortCase {
  const char* name;
  bool portAppearsAfterStart;  // port 2, with the device behind it
};

class StepWithNoPortNamed : public ::testing::TestWithParam<NoPortCase> {};

TEST_P(StepWithNoPortNamed, TakesTheFirstFreePortOrSaysAtOnceThatThereIsNone) {
  const NoPortCase& c = GetParam();
  FormRig rig;
  app::TMainForm& form = rig.Start();  // no ini file, no port at all
  ASSERT_EQ(app::Link->PortNumber, 0);
  rig.ui.errors.clear();
  rig.ui.shown.clear();
  std::unique_ptr<InProcessDevice> device;
  if (c.portAppearsAfterStart)
    device = std::make_unique<InProcessDevice>(rig.AddPort(2), AnswersAtOnce());
  // A step that waits on no port is cancelled, so that the test ends either way.
  rig.ui.onProgress = [](platform::ScriptedProgress& progress) {
    if (app::Link->PortNumber == 0) progress.cancelled = true;
  };

  form.bGetParams->click();

  if (c.portAppearsAfterStart) {
    EXPECT_TRUE(BackupSaved(rig.ui)) << ::testing::PrintToString(rig.ui.shown);
    EXPECT_EQ(app::Link->PortNumber, 2);
  } else {
    EXPECT_EQ(rig.ui.shown, std::vector<std::string>{"error: Нет свободного COM-порта!"});
    EXPECT_EQ(rig.ui.progressCount, 0) << "the step waited instead";
    EXPECT_TRUE(rig.serial.openAttempts.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, StepWithNoPortNamed,
                         ::testing::Values(NoPortCase{"NoneFree", false},
                                           NoPortCase{"OneFreeByNow", true}),
                         [](const ::testing::TestParamInfo<NoPortCase>& info) {
                           return info.param.name;
                         });

struct FolderCase {
  const char* name;
  bool programDirWritable;  // false: an installed copy, which keeps its files per user
};

class RestoreDialogFolder : public ::testing::TestWithParam<FolderCase> {};

TEST_P(RestoreDialogFolder, IsTheFolderTheBackupIsWrittenTo) {
  FormRig rig;
  rig.context.place.programDirWritable = GetParam().programDirWritable;
  InProcessDevice device(rig.AddPort(1), AnswersAtOnce());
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

}  // namespace
}  // namespace apptest

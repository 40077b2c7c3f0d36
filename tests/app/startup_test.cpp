// Start-up (FormShow) and close (FormClose) of the main window against a temporary program folder
// and an in-memory set of ports.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFileDialog>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <vector>

#include "form_rig.h"
#include "port_table.h"

namespace apptest {
namespace {

struct StartCase {
  const char* name;
  const char* ini;  // nullptr: no ini file before the start
  std::vector<int> freePorts;
  std::vector<int> takenPorts;
  int portAfterStart;
  bool openedAtStart = true;  // a stored 0, or a stored port not there, opens nothing
};

void PrintTo(const StartCase& c, std::ostream* os) {
  *os << c.name;
}

class StartUp : public ::testing::TestWithParam<StartCase> {};

TEST_P(StartUp, ConfiguresTheLinkAndTheWindowThenSavesOnClose) {
  const StartCase& c = GetParam();
  FormRig rig;
  if (c.ini) rig.WriteIni(c.ini);
  for (int n : c.freePorts) rig.AddPort(n);
  for (int n : c.takenPorts) rig.AddPort(n, true);

  app::TMainForm& form = rig.Start();

  ASSERT_NE(rig.context.link, nullptr);
  const dl::TDL_RS& link = *rig.context.link;
  EXPECT_EQ(link.PortNumber, c.portAfterStart);
  EXPECT_FALSE(link.PortOpen);
  EXPECT_FALSE(rig.serial.IsOpen());
  EXPECT_EQ(link.BaudRate, 19200u);
  EXPECT_EQ(link.ByteSize, 8);
  EXPECT_EQ(link.Parity, 0);
  EXPECT_EQ(link.StopBits, 2);
  EXPECT_EQ(link.LineMode, 2);
  EXPECT_EQ(link.ReplyTimeout, 100);
  EXPECT_EQ(link.ByteTimeout, 200);
  EXPECT_FALSE(form.AutoSearch);
  EXPECT_TRUE(form.cbAuto->isHidden());
  EXPECT_FALSE(form.cbAuto->isChecked());
  EXPECT_TRUE(form.bRS232->isEnabled());
  EXPECT_EQ(form.bRS232->text().toStdString(), "Выбрать СОМ-порт");
  EXPECT_EQ(form.windowTitle().toStdString(), "BootLoader for PIC32  (Версия 31.07.19)");
  EXPECT_TRUE(rig.ui.errors.empty());

  // The port was opened, set to 19200 baud and closed again.
  platform::MemoryLine& line = rig.serial.Line(platform::DefaultPortPath(c.portAfterStart));
  if (c.openedAtStart) {
    ASSERT_GE(line.events.size(), 2u);
    EXPECT_EQ(line.events.front(), "open");
    EXPECT_EQ(line.events[line.events.size() - 2], "settings 19200 8 0 2");
    EXPECT_EQ(line.events.back(), "close");
  } else {
    EXPECT_TRUE(line.events.empty());
  }

  const QRect outer = form.frameGeometry();
  ASSERT_TRUE(rig.Close());
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(rig.IniValue("RS232", "Port"), std::to_string(c.portAfterStart));
  EXPECT_EQ(rig.IniValue("Common", "Auto"), "0");
  EXPECT_EQ(rig.IniValue("MainWindow", "State"), "0");
  // Outer sizes and position: the client area of 810 × 249 with the window's frame.
  EXPECT_GE(outer.width(), 810);
  EXPECT_GE(outer.height(), 249);
  EXPECT_EQ(rig.IniValue("MainWindow", "Left"), std::to_string(outer.x()));
  EXPECT_EQ(rig.IniValue("MainWindow", "Top"), std::to_string(outer.y()));
  EXPECT_EQ(rig.IniValue("MainWindow", "Width"), std::to_string(outer.width()));
  EXPECT_EQ(rig.IniValue("MainWindow", "Height"), std::to_string(outer.height()));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StartUp,
    ::testing::Values(
        StartCase{"AutoStoredAsOne", "[RS232]\r\nPort=1\r\n[Common]\r\nAuto=1\r\n", {1}, {}, 1},
        StartCase{"StoredPortFree", "[RS232]\r\nPort=5\r\n", {2, 5}, {}, 5},
        // No port named: none is taken (the steps look for the device's own port), none opened,
        // and none stored but 0.
        StartCase{"NoPortKey", "[Common]\r\nAuto=0\r\n", {3, 5}, {}, 0, false},
        StartCase{"StoredZero", "[RS232]\r\nPort=0\r\n", {2, 7}, {}, 0, false},
        StartCase{"StoredOutOfRange", "[RS232]\r\nPort=40\r\n", {2, 7}, {}, 0, false},
        // A stored port stays the port while it is held or absent; no other one is taken.
        StartCase{"StoredPortNotFree", "[RS232]\r\nPort=3\r\n", {2, 4}, {3}, 3, false},
        StartCase{"StoredPortMissing", "[RS232]\r\nPort=9\r\n", {4}, {}, 9, false},
        StartCase{"HexPort", "[RS232]\r\nPort=0x10\r\n", {1, 16}, {}, 16},
        StartCase{"NoIniFile", nullptr, {6}, {}, 0, false}),
    [](const ::testing::TestParamInfo<StartCase>& info) { return info.param.name; });

TEST(StartUpFile, FirstStartCreatesTheIniFileAsOneLineWithASpace) {
  FormRig rig;
  rig.AddPort(1);
  ASSERT_FALSE(rig.IniExists());
  rig.Start();
  EXPECT_EQ(rig.IniBytes(), std::string("\x20\x0D\x0A"));
  ASSERT_TRUE(rig.Close());
  // A free port is no port the user chose: none is stored.
  EXPECT_EQ(rig.IniValue("RS232", "Port"), "0");
  EXPECT_EQ(rig.IniValue("Common", "Auto"), "0");
  for (const char* key : {"State", "Left", "Top", "Width", "Height"}) {
    EXPECT_NE(rig.IniValue("MainWindow", key), "<none>") << key;
  }
}

TEST(StartUpFile, PortsSectionBindsNumbersBeforeTheLinkProbes) {
  FormRig rig;
  const std::string pty = rig.ProgramDir() + "/pty-of-the-simulator";
  rig.serial.Line(pty);
  rig.WriteIni("[Ports]\r\nCOM3=" + pty + "\r\n[RS232]\r\nPort=3\r\n");
  rig.Start();
  ASSERT_NE(rig.context.link, nullptr);
  EXPECT_EQ(rig.context.link->PortNumber, 3);
  EXPECT_EQ(rig.serial.Line(pty).events.front(), "open");
  EXPECT_TRUE(rig.ui.errors.empty());
}

TEST(StartUpFile, NoFreePortIsReportedAndTheWindowStillOpensAndCloses) {
  FormRig rig;
  rig.WriteIni("[RS232]\r\nPort=3\r\n");
  app::TMainForm& form = rig.Start();
  EXPECT_TRUE(form.isVisible());
  // Once, while the link is made; the port the ini file names stays the port, for the device
  // that may come later.
  EXPECT_EQ(rig.ui.errors, std::vector<std::string>{"Нет свободного COM-порта!"});
  ASSERT_NE(rig.context.link, nullptr);
  EXPECT_EQ(rig.context.link->PortNumber, 3);
  ASSERT_TRUE(rig.Close());
  EXPECT_EQ(rig.IniValue("RS232", "Port"), "3");
}

TEST(StartUpFile, StoredMinimisedStateShowsAndIsSavedAgain) {
  FormRig rig;
  rig.AddPort(1);
  rig.WriteIni("[MainWindow]\r\nState=1\r\nLeft=3\r\nTop=4\r\n");
  app::TMainForm& form = rig.Start();
  EXPECT_TRUE(form.isMinimized());
  ASSERT_TRUE(rig.Close());
  EXPECT_EQ(rig.IniValue("MainWindow", "State"), "1");
}

TEST(StartUpWindow, IsCentredOnTheScreenWhateverPositionWasStored) {
  FormRig rig;
  rig.AddPort(1);
  rig.WriteIni("[MainWindow]\r\nState=0\r\nLeft=3\r\nTop=4\r\n");
  app::TMainForm& form = rig.Start();
  const QRect screen = form.screen()->availableGeometry();
  const QRect frame = form.frameGeometry();
  EXPECT_LE(std::abs(frame.center().x() - screen.center().x()), 1);
  EXPECT_LE(std::abs(frame.center().y() - screen.center().y()), 1);
}

TEST(StartUpWindow, FirmwareDialogStartsInTheProgramFolder) {
  FormRig rig;
  rig.AddPort(1);
  app::TMainForm& form = rig.Start();
  EXPECT_EQ(form.OpenDialog1->directory().absolutePath().toStdString(), rig.ProgramDir());
}

TEST(StartUpWindow, FormShowRunsOnlyAtTheFirstShowing) {
  FormRig rig;
  rig.AddPort(1);
  rig.WriteIni("[RS232]\r\nPort=1\r\n");
  app::TMainForm& form = rig.Start();
  const dl::TDL_RS* first = rig.context.link.get();
  form.hide();
  form.show();
  EXPECT_EQ(rig.context.link.get(), first);
  EXPECT_EQ(rig.serial.openCount, 1);
}

// The link is the context's: none before the window is first shown, and it stays with the context
// when the window goes.
TEST(StartUpWindow, TheLinkIsMadeIntoTheContextAndOutlivesTheWindow) {
  FormRig rig;
  rig.AddPort(1);
  EXPECT_EQ(rig.context.link, nullptr);
  rig.Start();
  ASSERT_NE(rig.context.link, nullptr);
  const dl::TDL_RS* link = rig.context.link.get();
  rig.DestroyForm();
  EXPECT_EQ(rig.context.link.get(), link);
}

}  // namespace
}  // namespace apptest

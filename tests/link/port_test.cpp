/*
 * Tests of how the serial link finds, names, opens and configures its COM port, each built on
 * LinkFixture. MakeLink probes the listed port numbers, and the test then drives OpenPort,
 * SetActive, the config, the two dialogs or EnsurePortNamed. It checks PortNumber, PortOpen, the
 * free-port table, the in-memory port's opens and the messages the fake UI collected. LineOf(n) is
 * the simulated line behind port n: its taken and present flags decide whether a probe or open
 * succeeds, and its events record the calls made on it in order.
 */
#include <gtest/gtest.h>

#include "IniFls.h"
#include "link_fixture.h"
#include "temp_dir.h"

namespace {

// Compared exactly; it is the only message expected whenever no port is free.
const std::string kNoFreePort = "Нет свободного COM-порта!";

using PortTest = LinkFixture;

TEST_F(PortTest, NoPortAtAll) {
  // The probe inside MakeLink already shows the message once, so the later OpenPort(3) makes the
  // count two.
  MakeLink({});
  EXPECT_EQ(ui.errors, std::vector<std::string>{kNoFreePort});
  EXPECT_FALSE(link->ProbePorts());
  EXPECT_EQ(link->FirstFreePort(), 0);
  EXPECT_EQ(link->PortNumber, 0);
  EXPECT_EQ(link->StopBits, 2);  // the engine sets its line settings whether a port was free or not
  link->OpenPort(3);
  EXPECT_EQ(ui.errors.size(), 2u);
  EXPECT_EQ(ui.errors.back(), kNoFreePort);
  EXPECT_EQ(link->PortNumber, 0);
  EXPECT_FALSE(link->PortOpen);
}

TEST_F(PortTest, ProbeFindsFreePortsAndSkipsTakenOnes) {
  // Taken before MakeLink, so port 9 fails the probe and only 3 of the 4 listed ports count as
  // free; port 3, the lowest, becomes PortNumber.
  LineOf(9).taken = true;
  MakeLink({3, 5, 9, 32});
  EXPECT_EQ(link->FreePortCount, 3);
  EXPECT_TRUE(link->FreePorts[3] && link->FreePorts[5] && link->FreePorts[32]);
  EXPECT_FALSE(link->FreePorts[9]);
  EXPECT_EQ(link->PortNumber, 3);
  EXPECT_EQ(link->BaudRate, 115200u);
  EXPECT_EQ(link->ConfigSection, "RS232");
  EXPECT_TRUE(ui.errors.empty());
  EXPECT_FALSE(serial.IsOpen());
}

TEST_F(PortTest, OpenPortFallsBackToTheLowestFreePortAndOpensIt) {
  MakeLink({3, 5});
  struct Case {
    int asked;
    int number;
    const char* path;
  } cases[] = {{4, 3, "/dev/ttyACM2"}, {40, 3, "/dev/ttyACM2"}, {5, 5, "/dev/ttyACM4"}};
  for (const auto& c : cases) {
    link->OpenPort(c.asked);
    EXPECT_EQ(link->PortNumber, c.number) << c.asked;
    EXPECT_TRUE(link->PortOpen) << c.asked;
    EXPECT_EQ(serial.OpenPath(), c.path) << c.asked;
  }
  EXPECT_TRUE(ui.errors.empty());
}

// Non-positive numbers change nothing; with PortNumber 0, SetActive(true) also opens nothing and
// shows no message.
TEST_F(PortTest, OpenPortOfZeroOrLessDoesNothing) {
  MakeLink({2});
  for (int n : {0, -1}) {
    link->OpenPort(n);
    EXPECT_EQ(link->PortNumber, 2);
    EXPECT_FALSE(link->PortOpen);
  }
  link->PortNumber = 0;
  link->SetActive(true);
  EXPECT_FALSE(serial.IsOpen());
  EXPECT_TRUE(ui.errors.empty());
}

TEST_F(PortTest, OpenedPortGetsTheLineSettingsInOrder) {
  MakeLink({1});
  link->OpenPort(1);
  // Queues, then the line settings written four times with the stop bits set to 2 only in the
  // last, then reads made to return at once, DTR raised and the input purged.
  EXPECT_EQ(LineOf(1).events,
            (std::vector<std::string>{"open", "queues 1048576 1048576", "settings 115200 8 0 0",
                                      "settings 115200 8 0 0", "settings 115200 8 0 0",
                                      "settings 115200 8 0 2", "at-once", "dtr 1", "purge-in"}));
  EXPECT_TRUE(LineOf(1).dtr);
}

TEST_F(PortTest, AnOpenThatFailsLeavesThePortClosedWithoutAMessage) {
  MakeLink({1});
  LineOf(1).taken = true;  // another program took it after the probe
  link->OpenPort(1);
  EXPECT_FALSE(link->PortOpen);
  // The failed open keeps the number, so a later SetActive retries the same port.
  EXPECT_EQ(link->PortNumber, 1);
  EXPECT_TRUE(ui.errors.empty());
}

TEST_F(PortTest, BaudRateIsReadBackFromAnOpenPortAndStoredOnAClosedOne) {
  MakeLink({1});
  link->SetBaudRate(19200);  // closed
  EXPECT_EQ(link->BaudRate, 19200u);
  LineOf(1).refusedBaudRates = {921600};
  link->SetActive(true);
  EXPECT_EQ(LineOf(1).settings.baudRate, 19200u);
  // On an open port the rate is read back after the attempt, so the refused 921600 leaves 19200.
  link->SetBaudRate(921600);
  EXPECT_EQ(link->BaudRate, 19200u);
  link->SetParity(2);
  EXPECT_EQ(LineOf(1).settings.parity, 2);
}

TEST_F(PortTest, ConfigReadsAndWritesThePortUnderRS232) {
  MakeLink({2, 16});
  const TempDir dir;
  const std::string name = dir.File("pic32boot.ini");
  {
    platform::TMIniFile ini(name);
    link->ReadConfig(ini);  // no "Port" key: the port PortNumber names
    EXPECT_EQ(link->PortNumber, 2);
    EXPECT_TRUE(link->PortOpen);
    // A hex value is accepted: "0x10" reads as port 16.
    ini.WriteString("RS232", "Port", "0x10");
    link->ReadConfig(ini);
    EXPECT_EQ(link->PortNumber, 16);
    // A stored port that is not there now stays the port: no other one is taken in its place.
    ini.WriteInteger("RS232", "Port", 7);
    link->ReadConfig(ini);
    EXPECT_EQ(link->PortNumber, 7);
    EXPECT_FALSE(link->PortOpen);
    link->WriteConfig(ini);
    // Section and key are found in lower case, so the lookup ignores case.
    EXPECT_EQ(ini.ReadString("rs232", "port", ""), "7");
    // A number no port can have is no port named: the lowest free one, as when none is stored.
    ini.WriteInteger("RS232", "Port", 40);
    link->ReadConfig(ini);
    EXPECT_EQ(link->PortNumber, 2);
  }
}

TEST_F(PortTest, PortDialogListsFreePortsWithPathsAndOpensTheChoice) {
  ports.Bind(12, "/dev/pts/7");
  serial.Line("/dev/pts/7");
  MakeLink({1, 4});
  link->PortNumber = 4;
  // The choice is an index into the entries: 2 is COM12. Entries are in ascending port order, and
  // the preselected index 1 is the current port 4.
  ui.portChoices = {2};
  link->ChoosePortDialog();
  EXPECT_EQ(ui.lastPortEntries,
            (std::vector<std::string>{"COM1 (/dev/ttyACM0)", "COM4 (/dev/ttyACM3)",
                                      "COM12 (/dev/pts/7)"}));
  EXPECT_EQ(ui.lastPortSelected, 1);
  EXPECT_EQ(link->PortNumber, 12);
  EXPECT_EQ(serial.OpenPath(), "/dev/pts/7");

  ui.portChoices = {std::nullopt};  // Cancel: same number, port closed and opened again
  const int opens = serial.openCount;
  link->ChoosePortDialog();
  EXPECT_EQ(link->PortNumber, 12);
  // Cancelling still closes and reopens the current port, which adds exactly one open.
  EXPECT_EQ(serial.openCount, opens + 1);
  EXPECT_TRUE(link->PortOpen);
}

TEST_F(PortTest, SetActiveOpensOnlyTheNamedPortAndLooksForItEachTime) {
  LineOf(1).present = false;  // the device's port, not there yet
  MakeLink({17});             // /dev/ttyS0: a free port of another device
  ASSERT_EQ(link->PortNumber, 17);
  link->PortNumber = 1;
  for (int pass = 0; pass < 3; ++pass) link->SetActive(true);
  EXPECT_FALSE(link->PortOpen);
  EXPECT_EQ(link->PortNumber, 1);
  // Every SetActive makes its own open attempt on the named port's path, and port 17 is never
  // touched.
  EXPECT_EQ(serial.openAttempts, std::vector<std::string>(3, "/dev/ttyACM0"));
  EXPECT_TRUE(LineOf(17).events.empty());
  EXPECT_TRUE(ui.errors.empty());

  // The port comes; the free-port table of the probe still says it is absent.
  LineOf(1).present = true;
  ASSERT_FALSE(link->FreePorts[1]);
  // The open succeeds though FreePorts[1] is still false, so SetActive does not consult the
  // probe's table.
  link->SetActive(true);
  EXPECT_TRUE(link->PortOpen);
  EXPECT_EQ(serial.OpenPath(), "/dev/ttyACM0");
  EXPECT_EQ(link->PortNumber, 1);
}

struct NamedCase {
  const char* name;
  int named;              // PortNumber before
  std::vector<int> free;  // ports there and free when the step starts
  bool result;
  int number;  // PortNumber after
  bool noFreePortShown;
};

class EnsurePortNamed : public LinkFixture, public ::testing::WithParamInterface<NamedCase> {};

TEST_P(EnsurePortNamed, KeepsANamedPortTakesTheFirstFreeOneOnlyWhenNoneIsNamed) {
  const NamedCase& c = GetParam();
  MakeLink({});
  ui.errors.clear();
  // LineOf creates the lines after MakeLink has probed, so NoneNamedOneFree picking 5 shows that
  // EnsurePortNamed looks for free ports itself.
  for (int n : c.free) LineOf(n);
  link->PortNumber = c.named;
  EXPECT_EQ(link->EnsurePortNamed(), c.result);
  EXPECT_EQ(link->PortNumber, c.number);
  EXPECT_EQ(ui.errors,
            c.noFreePortShown ? std::vector<std::string>{kNoFreePort} : std::vector<std::string>{});
  // EnsurePortNamed only chooses a number; it never opens.
  EXPECT_TRUE(serial.openAttempts.empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, EnsurePortNamed,
                         ::testing::Values(NamedCase{"NamedAndAbsent", 1, {17}, true, 1, false},
                                           NamedCase{"NamedAndThere", 3, {2, 3}, true, 3, false},
                                           NamedCase{"NoneNamedOneFree", 0, {5, 9}, true, 5, false},
                                           NamedCase{"NoneNamedNoneFree", 0, {}, false, 0, true}),
                         [](const ::testing::TestParamInfo<NamedCase>& info) {
                           // The name becomes the test's suffix, so it must stay a valid
                           // identifier.
                           return info.param.name;
                         });

TEST_F(PortTest, PortDialogCancelledKeepsAnAbsentPort) {
  MakeLink({1, 4});
  link->PortNumber = 9;  // named before, not there now
  ui.portChoices = {std::nullopt};
  link->ChoosePortDialog();
  EXPECT_EQ(link->PortNumber, 9);
  EXPECT_FALSE(link->PortOpen);
  // Port 9's one open attempt fails; the number is kept and the port stays closed.
  EXPECT_EQ(serial.openAttempts, std::vector<std::string>{"/dev/ttyUSB0"});
}

TEST_F(PortTest, PortDialogWithoutFreePortsShowsNoDialog) {
  MakeLink({1});
  // Made absent after the probe, so the dialog looks for free ports again rather than trusting the
  // table.
  LineOf(1).present = false;
  ui.errors.clear();
  link->ChoosePortDialog();
  EXPECT_EQ(ui.errors, std::vector<std::string>{kNoFreePort});
  // -2 is the fixture's value for a dialog never shown.
  EXPECT_EQ(ui.lastPortSelected, -2);  // never asked
  EXPECT_FALSE(serial.IsOpen());
}

TEST_F(PortTest, BaudDialogUndoesARefusedRate) {
  MakeLink({1});
  link->SetActive(true);
  link->SetBaudRate(19200);
  LineOf(1).refusedBaudRates = {921600};
  // The first choice is refused and undone to 19200 with a message; the second, 57600.4, is stored
  // and applied as 57600.
  ui.baudChoices = {921600.0, 57600.4};
  link->ChooseBaudDialog();
  EXPECT_EQ(ui.lastBaudShown, 19200u);
  EXPECT_EQ(link->BaudRate, 19200u);
  EXPECT_EQ(ui.errors,
            std::vector<std::string>{"RS232. Не могу установить нужную скорость обмена."});
  link->ChooseBaudDialog();
  EXPECT_EQ(link->BaudRate, 57600u);
  EXPECT_EQ(LineOf(1).settings.baudRate, 57600u);
}

TEST_F(PortTest, DestroyingTheLinkClosesThePort) {
  MakeLink({1});
  link->SetActive(true);
  // Resetting the link is the only step here, so its destructor is what closes the open port.
  link.reset();
  EXPECT_FALSE(serial.IsOpen());
}

}  // namespace

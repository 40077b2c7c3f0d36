// --port auto with a USB lookup of the test's own: none, one or two ports with the device's id,
// and a device that comes back under another path during the wait for the bootloader. The command
// line runs in this process against pic32boot-sim on a pseudo-terminal.

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "cli_in_process.h"
#include "fake_usb.h"
#include "sim_fixture.h"

namespace {

int Count(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// The commonest case of all, the device not plugged in, is no wrong usage: a device failure, said
// in Russian with what was found and what to do.
TEST(CliAutoPort, NoDevicePortIsADeviceFailureListingThePortsFoundAndWhatToDo) {
  FakeUsb usb({{UsbPort("/dev/ttyUSB0", 0x0403, 0x6001, "A1", "FT232R")}});
  const CliRun run = RunCli({"--port", "auto", "info"}, usb);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "МК не найден: нет последовательного порта с USB-идентификатором 04D8:000A. Найдены "
            "порты: /dev/ttyUSB0 (0403:6001, serial A1, FT232R). Подключите МК к компьютеру и "
            "повторите команду или дайте --wait СЕКУНДЫ, чтобы дождаться его подключения.\n");
  const CliRun json = RunCli({"--port", "auto", "--json", "info"}, FakeUsb());
  EXPECT_EQ(json.status, 1);
  EXPECT_NE(json.err.find("Последовательных портов не найдено. Подключите"), std::string::npos)
      << json.err;
  EXPECT_NE(json.out.find("\"status\":1"), std::string::npos) << json.out;
}

TEST(CliAutoPort, TwoDevicePortsAreWrongUsageNamingBoth) {
  FakeUsb usb({{DevicePort("/dev/ttyACM0", "11"), DevicePort("/dev/ttyACM1", "22")}});
  const CliRun run = RunCli({"--port", "auto", "--json", "info"}, usb);
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("2 ports with the device's USB id 04D8:000A: /dev/ttyACM0 (04D8:000A, "
                         "serial 11, PIC32), /dev/ttyACM1 (04D8:000A, serial 22, PIC32)"),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.out.find("\"status\":2"), std::string::npos) << run.out;
}

TEST(CliPorts, WhatADeviceSaysIsEscapedOnTheTerminalAndKeptExactInValidJson) {
  platform::UsbSerialPort port = UsbPort("/dev/ttyUSB7", 0x0403, 0x6001, "A1\x1b[2J",
                                         "FT\xff"
                                         "232R\n");
  port.manufacturer = "FTDI\x1b]0;title\x07";
  FakeUsb usb({{port}});

  const CliRun text = RunCli({"ports"}, usb);
  ASSERT_EQ(text.status, 0) << text.err;
  for (const char* cell : {"A1\\x1B[2J", "FTDI\\x1B]0;title\\x07", "FT\\xFF232R\\x0A"}) {
    EXPECT_NE(text.out.find(cell), std::string::npos) << cell << "\n" << text.out;
  }
  EXPECT_EQ(text.out.find('\x1b'), std::string::npos);

  const CliRun json = RunCli({"ports", "--json"}, usb);
  ASSERT_EQ(json.status, 0) << json.err;
  QJsonObject row;
  for (const QByteArray& line : QByteArray::fromStdString(json.out).split('\n')) {
    if (line.isEmpty()) continue;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(line, &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << line.toStdString();
    for (const QJsonValue& value : document.object().value("ports").toArray()) {
      if (value.toObject().value("path").toString() == "/dev/ttyUSB7") row = value.toObject();
    }
  }
  EXPECT_EQ(row.value("serialNumber").toString(), QString("A1\x1b[2J"));
  EXPECT_EQ(row.value("manufacturer").toString(), QString("FTDI\x1b]0;title\x07"));
  // A byte that is no UTF-8 becomes the replacement character.
  EXPECT_EQ(row.value("description").toString(), QString::fromUtf8("FT\xef\xbf\xbd"
                                                                   "232R\n"));
}

TEST_F(CliAgainstSimulator, AutoTakesTheSingleDevicePort) {
  StartSim({"--power-delay", "0"});
  FakeUsb usb({{UsbPort("/dev/ttyUSB0", 0x0403, 0x6001), DevicePort(pty_.toStdString())}});
  const CliRun run = RunCli({"--port", "auto", "info"}, usb);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err.rfind("Порт " + pty_.toStdString() + "\n", 0), 0u) << run.err;
  EXPECT_NE(run.out.find("DeviceType: 7\n"), std::string::npos) << run.out;
}

TEST_F(CliAgainstSimulator, AutoFollowsTheDeviceThatComesBackUnderAnotherPath) {
  StartSim({"--power-delay", "0"});
  const std::string gone = Path("ttyACM0").toStdString();
  // At the start the device is listed where it was before its power was cut; on the first pass
  // of the wait it is back as the simulator's pty, with the same serial number.
  FakeUsb usb({{DevicePort(gone, "77")}, {DevicePort(pty_.toStdString(), "77")}});
  const CliRun run = RunCli({"--port", "auto", "upload", MakeRom("firmware.rom", 1)}, usb);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("Порт " + gone + " пока не найден — ожидаю подключения МК.\n"),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("МК появился на порту " + pty_.toStdString() + ".\n"), std::string::npos)
      << run.err;
  EXPECT_GE(usb.Calls(), 2u);
  ASSERT_EQ(StopSim(), 0);
  EXPECT_EQ(BlockFiles(), QStringList{"block_9D000000.bin"});
}

// The technician's usual order: the command first, then the device plugged in. With --wait the
// command waits for the device's port to appear, and takes it; without a device it gives up
// when --wait runs out.
TEST_F(CliAgainstSimulator, AutoWithWaitTakesTheDevicePluggedInAfterTheStart) {
  StartSim({"--power-delay", "0"});
  // Nothing at the start and on the first pass of the wait; then the simulator's pty.
  FakeUsb usb({{}, {}, {DevicePort(pty_.toStdString(), "42")}});
  const CliRun run = RunCli({"--port", "auto", "--wait", "30", "info"}, usb);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err.rfind("МК (USB id 04D8:000A) пока не подключён — ожидаю подключения.\n", 0), 0u)
      << run.err;
  EXPECT_NE(run.err.find("МК появился на порту " + pty_.toStdString() + ".\n"), std::string::npos)
      << run.err;
  EXPECT_NE(run.out.find("DeviceType: 7\n"), std::string::npos) << run.out;
}

TEST(CliAutoPort, WaitForADeviceThatNeverComesRunsOutWithStatus1) {
  FakeUsb usb({{UsbPort("/dev/ttyUSB0", 0x0403, 0x6001, "A1", "FT232R")}});
  const CliRun run = RunCli({"--port", "auto", "--wait", "0.5", "info"}, usb);
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_NE(run.err.find("МК (USB id 04D8:000A) пока не подключён — ожидаю подключения.\n"),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("Устройство не ответило за 0.5 с (--wait)."), std::string::npos)
      << run.err;
}

// A second step of a visit starts on the port the first one found, with its serial number: the
// service visit goes on with the device plugged in late.
TEST_F(CliAgainstSimulator, AutoWithWaitServesTheLatePluggedDeviceThroughAWholeVisit) {
  StartSim({"--power-delay", "0"});
  FakeUsb usb({{}, {DevicePort(pty_.toStdString(), "42")}});
  const CliRun run = RunCli({"--port", "auto", "--wait", "30", "service",
                             MakeRom("firmware.rom", 1), "--dir", Path("backups"), "--yes"},
                            usb);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Count(run.err, "пока не подключён"), 1) << run.err;
  EXPECT_EQ(Count(run.err, "МК появился на порту"), 1) << run.err;
}

}  // namespace

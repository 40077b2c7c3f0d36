// Finding ports: the device by its USB id (--port auto) and again after a power cycle, the list of
// `ports`, the programs that hold a port, and what a missing permission says.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <cerrno>

#include "fake_usb.h"
#include "port_holders.h"
#include "ports/device_finder.h"
#include "ports/port_access.h"
#include "ports/port_argument.h"
#include "ports/port_list.h"
#include "run/device_step.h"
#include "temp_dir.h"

namespace {

using Ports = std::vector<platform::UsbSerialPort>;

TEST(PortArgument, AutoStandsForTheDevicesUsbPort) {
  const cli::PortArgument port = cli::ParsePortArgument("auto");
  EXPECT_TRUE(port.automatic);
  EXPECT_EQ(port.number, 0);
  EXPECT_FALSE(cli::ParsePortArgument("/dev/ttyACM0").automatic);
}

struct AutoCase {
  const char* name;
  Ports ports;
  const char* found;   // the path found, or "" when the search fails
  const char* says;    // part of the error
  bool usage = false;  // a usage error (several devices), else the device not found
};

class DeviceFinderAtStart : public ::testing::TestWithParam<AutoCase> {};

TEST_P(DeviceFinderAtStart, TakesTheSinglePortWithTheDevicesIdElseListsWhatItFound) {
  FakeUsb usb({GetParam().ports});
  cli::DeviceFinder finder(usb);
  if (*GetParam().found) {
    EXPECT_EQ(finder.FindSingle().path, GetParam().found);
    EXPECT_EQ(finder.Path(), GetParam().found);
    return;
  }
  try {
    finder.FindSingle();
    FAIL() << "no error";
  } catch (const cli::DeviceNotFound& e) {
    EXPECT_FALSE(GetParam().usage) << e.what();
    EXPECT_NE(std::string(e.what()).find(GetParam().says), std::string::npos) << e.what();
  } catch (const cli::UsageError& e) {
    EXPECT_TRUE(GetParam().usage) << e.what();
    EXPECT_NE(std::string(e.what()).find(GetParam().says), std::string::npos) << e.what();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DeviceFinderAtStart,
    ::testing::Values(
        AutoCase{"None",
                 {},
                 "",
                 "нет последовательного порта с USB-идентификатором 04D8:000A. "
                 "Последовательных портов не найдено."},
        AutoCase{"OnlyOthers",
                 {UsbPort("/dev/ttyUSB0", 0x0403, 0x6001, "A1", "FT232R")},
                 "",
                 "Найдены порты: /dev/ttyUSB0 (0403:6001, serial A1, FT232R)."},
        // What a device says of itself reaches the terminal escaped.
        AutoCase{"OthersSayingEscapes",
                 {UsbPort("/dev/ttyUSB0", 0x0403, 0x6001, "A1\x1b[2J",
                          "FT232R\r\xe2\x80\xae"
                          "x")},
                 "",
                 "Найдены порты: /dev/ttyUSB0 (0403:6001, serial A1\\x1B[2J, "
                 "FT232R\\x0D\\u202Ex)."},
        AutoCase{"One",
                 {UsbPort("/dev/ttyUSB0", 0x0403, 0x6001), DevicePort("/dev/ttyACM3", "77")},
                 "/dev/ttyACM3",
                 ""},
        AutoCase{"Two",
                 {DevicePort("/dev/ttyACM0", "11"), DevicePort("/dev/ttyACM1", "22")},
                 "",
                 "2 ports with the device's USB id 04D8:000A: /dev/ttyACM0 (04D8:000A, serial 11, "
                 "PIC32), /dev/ttyACM1 (04D8:000A, serial 22, PIC32); name one with --port",
                 true}),
    [](const ::testing::TestParamInfo<AutoCase>& info) { return info.param.name; });

TEST(DeviceFinder, FollowsTheDeviceToAnotherPathByItsSerialNumber) {
  FakeUsb usb({
      {DevicePort("/dev/ttyACM0", "11")},  // at the start
      {},                                  // powered off
      {DevicePort("/dev/ttyACM0", "11")},  // back where it was
      // Back under another number, while another device (another serial number) took the old one.
      {DevicePort("/dev/ttyACM0", "99"), DevicePort("/dev/ttyACM1", "11")},
  });
  cli::DeviceFinder finder(usb);
  ASSERT_EQ(finder.FindSingle().path, "/dev/ttyACM0");
  EXPECT_EQ(finder.Moved(), std::nullopt);
  EXPECT_EQ(finder.Moved(), std::nullopt);
  EXPECT_EQ(finder.Moved(), "/dev/ttyACM1");
  EXPECT_EQ(finder.Moved(), std::nullopt);
  EXPECT_EQ(finder.Path(), "/dev/ttyACM1");
}

TEST(DeviceFinder, WithoutASerialNumberTwoCandidatesAreNoMove) {
  FakeUsb usb({{DevicePort("/dev/ttyACM0")},
               {DevicePort("/dev/ttyACM1"), DevicePort("/dev/ttyACM2")},
               {DevicePort("/dev/ttyACM2")}});
  cli::DeviceFinder finder(usb);
  ASSERT_EQ(finder.FindSingle().path, "/dev/ttyACM0");
  EXPECT_EQ(finder.Moved(), std::nullopt);
  EXPECT_EQ(finder.Moved(), "/dev/ttyACM2");
}

TEST(PortList, NumberedPortsThatExistWithTheirUsbIdentityAndTheDeviceMarked) {
  platform::PortTable table;
  table.Bind(3, "/dev/serial/by-id/usb-device");
  FakeUsb usb({{DevicePort("/dev/serial/by-id/usb-device", "11"),
                UsbPort("/dev/ttyUSB0", 0x0403, 0x6001), UsbPort("/dev/ttyACM9", 0x1234, 0x5678)}});
  const auto exists = [](const std::string& path) {
    return path == "/dev/serial/by-id/usb-device" || path == "/dev/ttyUSB0" || path == "/dev/ttyS0";
  };
  const std::vector<cli::PortRow> rows = cli::ListPorts(table, usb, exists);
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0].number, 3);
  EXPECT_TRUE(rows[0].device);
  EXPECT_EQ(rows[0].usb->serialNumber, "11");
  EXPECT_EQ(rows[1].number, 9);
  EXPECT_EQ(rows[1].path, "/dev/ttyUSB0");
  EXPECT_FALSE(rows[1].device);
  ASSERT_TRUE(rows[1].usb);
  EXPECT_EQ(rows[1].usb->vendorId, 0x0403);
  EXPECT_EQ(rows[2].number, 17);
  EXPECT_FALSE(rows[2].usb);
  // A USB serial port that no number stands for comes last, without a number.
  EXPECT_EQ(rows[3].number, 0);
  EXPECT_EQ(rows[3].path, "/dev/ttyACM9");
}

// A folder standing for /proc with one process, and a file standing for the device node.
class FakeProc : public ::testing::Test {
 protected:
  void SetUp() override {
    node_ = dir_.QtFile("ttyACM0").toStdString();
    QFile node(QString::fromStdString(node_));
    ASSERT_TRUE(node.open(QIODevice::WriteOnly));
    ASSERT_TRUE(QDir().mkpath(dir_.QtFile("proc/4242/fd")));
    QFile comm(dir_.QtFile("proc/4242/comm"));
    ASSERT_TRUE(comm.open(QIODevice::WriteOnly));
    comm.write("minicom\n");
  }
  std::string Proc() const { return dir_.QtFile("proc").toStdString(); }
  void WriteLocks(const std::string& text) {
    QFile locks(dir_.QtFile("proc/locks"));
    ASSERT_TRUE(locks.open(QIODevice::WriteOnly));
    locks.write(text.c_str());
  }
  std::string NodeId() const {
    struct stat st {};
    EXPECT_EQ(::stat(node_.c_str(), &st), 0);
    char text[64];
    std::snprintf(text, sizeof text, "%02x:%02x:%llu", ::major(st.st_dev), ::minor(st.st_dev),
                  static_cast<unsigned long long>(st.st_ino));
    return text;
  }

  TempDir dir_;
  std::string node_;
};

TEST_F(FakeProc, TheHolderOfALockOnTheNodeIsNamed) {
  WriteLocks(
      "1: POSIX  ADVISORY  WRITE 17 00:00:1 0 EOF\n"
      "2: FLOCK  ADVISORY  WRITE 4242 " +
      NodeId() + " 0 EOF\n");
  const std::vector<platform::PortHolder> holders = platform::PortHolders(node_, Proc());
  ASSERT_EQ(holders.size(), 1u);
  EXPECT_EQ(platform::HoldersText(holders), "minicom (pid 4242)");
}

TEST_F(FakeProc, WithoutALockAProcessWithTheNodeOpenIsNamed) {
  WriteLocks("");
  ASSERT_EQ(::symlink(node_.c_str(), (Proc() + "/4242/fd/3").c_str()), 0);
  EXPECT_EQ(platform::HoldersText(platform::PortHolders(node_, Proc())), "minicom (pid 4242)");
}

struct OpenCase {
  const char* name;
  const char* portLink;  // the port named through this link beside the node, "" for the node
  const char* fdTarget;  // where the process's descriptor leads, NODE standing for the node
  bool held;
};

class FakeProcOpen : public FakeProc, public ::testing::WithParamInterface<OpenCase> {};

// The descriptors are compared by the path the kernel gives for them, never by looking at their
// files: here most of them lead nowhere at all.
TEST_P(FakeProcOpen, AProcessHoldsThePortWhenADescriptorLeadsToItsNode) {
  WriteLocks("");
  std::string port = node_;
  if (*GetParam().portLink) {
    port = dir_.QtFile(GetParam().portLink).toStdString();
    ASSERT_EQ(::symlink(node_.c_str(), port.c_str()), 0);
  }
  const std::string target =
      std::string(GetParam().fdTarget) == "NODE" ? node_ : GetParam().fdTarget;
  ASSERT_EQ(::symlink("/mnt/stuck/file", (Proc() + "/4242/fd/0").c_str()), 0);
  ASSERT_EQ(::symlink(target.c_str(), (Proc() + "/4242/fd/5").c_str()), 0);
  EXPECT_EQ(platform::HoldersText(platform::PortHolders(port, Proc())),
            GetParam().held ? "minicom (pid 4242)" : "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FakeProcOpen,
    ::testing::Values(OpenCase{"TheNode", "", "NODE", true},
                      OpenCase{"ThePortThroughALink", "usb-device-if00", "NODE", true},
                      OpenCase{"AnotherDevice", "", "/dev/ttyACM7", false},
                      OpenCase{"ASocket", "", "socket:[123]", false}),
    [](const ::testing::TestParamInfo<OpenCase>& info) { return info.param.name; });

// A pseudo-terminal's slave that another process has open: the process that also holds its master
// is the device's end of the line (the simulator keeps a slave open so that the line never hangs
// up), and never a program in the way; any other is.
struct MasterCase {
  const char* name;
  const char* fdinfo;  // the fdinfo of the process's /dev/ptmx descriptor; nullptr: it has none;
                       // INDEX stands for the slave's own index
  bool named;
};

class FakeProcPty : public FakeProc, public ::testing::WithParamInterface<MasterCase> {};

TEST_P(FakeProcPty, TheHolderOfThePtysMasterIsTheDeviceNotAHolder) {
  WriteLocks("");
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  const std::string slave = ::ptsname(master);
  const std::string index = slave.substr(slave.rfind('/') + 1);
  ASSERT_EQ(::symlink(slave.c_str(), (Proc() + "/4242/fd/5").c_str()), 0);
  if (GetParam().fdinfo) {
    ASSERT_EQ(::symlink("/dev/ptmx", (Proc() + "/4242/fd/6").c_str()), 0);
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(Proc() + "/4242/fdinfo")));
    QFile info(QString::fromStdString(Proc() + "/4242/fdinfo/6"));
    ASSERT_TRUE(info.open(QIODevice::WriteOnly));
    info.write(QByteArray(GetParam().fdinfo).replace("INDEX", QByteArray::fromStdString(index)));
  }
  EXPECT_EQ(platform::HoldersText(platform::PortHolders(slave, Proc())),
            GetParam().named ? "minicom (pid 4242)" : "");
  ::close(master);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FakeProcPty,
    ::testing::Values(
        MasterCase{"NoMaster", nullptr, true},
        MasterCase{"ItsOwnMaster", "pos:\t0\nflags:\t02\nmnt_id:\t23\ntty-index:\tINDEX\n", false},
        MasterCase{"AnotherPtysMaster", "pos:\t0\nflags:\t02\ntty-index:\t9999\n", true},
        MasterCase{"AMasterOfUnknownIndex", "pos:\t0\nflags:\t02\n", false}),
    [](const ::testing::TestParamInfo<MasterCase>& info) { return info.param.name; });

TEST_F(FakeProc, AHoldersCommandNameIsEscapedForTheTerminal) {
  QFile comm(dir_.QtFile("proc/4242/comm"));
  ASSERT_TRUE(comm.open(QIODevice::WriteOnly | QIODevice::Truncate));
  comm.write(
      "mini\x1b]2;owned\x07"
      "com\xff\n");
  comm.close();
  WriteLocks("2: FLOCK  ADVISORY  WRITE 4242 " + NodeId() + " 0 EOF\n");
  EXPECT_EQ(platform::HoldersText(platform::PortHolders(node_, Proc())),
            "mini\\x1B]2;owned\\x07com\\xFF (pid 4242)");
}

TEST_F(FakeProc, NobodyVisibleGivesNoHolder) {
  WriteLocks("1: FLOCK  ADVISORY  WRITE 4242 00:00:1 0 EOF\n");
  EXPECT_TRUE(platform::PortHolders(node_, Proc()).empty());
}

struct AccessCase {
  int error;
  size_t lines;
};

class NoAccess : public ::testing::TestWithParam<AccessCase> {};

TEST_P(NoAccess, NamesThePortAndForAMissingPermissionTheFix) {
  const std::vector<std::string> lines = cli::NoAccessText("/dev/ttyACM0", GetParam().error);
  ASSERT_EQ(lines.size(), GetParam().lines);
  EXPECT_EQ(lines[0], "Нет доступа к порту /dev/ttyACM0 (" +
                          std::string(std::strerror(GetParam().error)) + ").");
  if (lines.size() > 1) {
    EXPECT_EQ(lines[1],
              "Пользователь должен входить в группу dialout (sudo usermod -aG dialout $USER, "
              "затем войти заново), или доступ к МК даёт правило udev "
              "/etc/udev/rules.d/70-pic32boot.rules (см. README).");
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, NoAccess,
                         ::testing::Values(AccessCase{EACCES, 2}, AccessCase{EPERM, 2},
                                           AccessCase{EROFS, 1}));

}  // namespace

// What may be opened as a port: a serial line (USB ACM/serial, a UART with its hardware, a
// pseudo-terminal), never the console, a virtual console, /dev/tty, /dev/ptmx, a memory device, a
// file or a folder. The device numbers are judged from a stat record, so that every kind is tried
// on any machine; the sysfs classes come from a folder standing for /sys.

#include "serial_port_node.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "temp_dir.h"
#include "text_files.h"

namespace {

struct stat CharDevice(unsigned maj, unsigned min) {
  struct stat st {};
  st.st_mode = S_IFCHR | 0600;
  st.st_rdev = makedev(maj, min);
  return st;
}

// A folder standing for /sys with /sys/dev/char/MAJ:MIN filed under `subsystem`, and a UART's
// "type" when `uartType` is not empty.
void FileDevice(const TempDir& sys, unsigned maj, unsigned min, const std::string& subsystem,
                const std::string& uartType = "") {
  const std::string klass = sys.File("class/" + subsystem);
  std::filesystem::create_directories(klass);
  const std::string node = sys.File("dev/char/" + std::to_string(maj) + ":" + std::to_string(min));
  std::filesystem::create_directories(node);
  std::filesystem::create_directory_symlink(klass, node + "/subsystem");
  if (!uartType.empty()) WriteText(node + "/type", uartType + "\n");
}

TEST(PortNode, OnlyASerialLineIsAPort) {
  TempDir sys;
  FileDevice(sys, 166, 0, "tty");      // /dev/ttyACM0
  FileDevice(sys, 188, 0, "tty");      // /dev/ttyUSB0
  FileDevice(sys, 4, 64, "tty", "4");  // /dev/ttyS0 with a 16550A
  FileDevice(sys, 4, 65, "tty", "0");  // /dev/ttyS1 with no hardware
  FileDevice(sys, 10, 183, "misc");    // /dev/hwrng
  FileDevice(sys, 5, 3, "tty");        // /dev/ttyprintk
  struct Case {
    const char* name;
    struct stat node;
    const char* reason;  // nullptr: a serial line
  } cases[] = {
      {"USB ACM", CharDevice(166, 0), nullptr},
      {"USB serial", CharDevice(188, 0), nullptr},
      {"UART with hardware", CharDevice(4, 64), nullptr},
      {"pseudo-terminal slave", CharDevice(136, 7), nullptr},
      {"pseudo-terminal slave beyond 255", CharDevice(137, 1), nullptr},
      {"UART without hardware", CharDevice(4, 65), "у этого порта UART нет оборудования"},
      {"/dev/console", CharDevice(5, 1), "это системная консоль"},
      {"/dev/tty", CharDevice(5, 0), "это управляющий терминал"},
      {"/dev/ptmx", CharDevice(5, 2), "это мультиплексор псевдотерминалов"},
      {"/dev/tty0", CharDevice(4, 0), "это виртуальная консоль"},
      {"/dev/tty63", CharDevice(4, 63), "это виртуальная консоль"},
      {"/dev/null", CharDevice(1, 3), "это устройство, а не терминал"},
      {"/dev/mem", CharDevice(1, 1), "это устройство, а не терминал"},
      {"/dev/kmsg", CharDevice(1, 11), "это устройство, а не терминал"},
      {"a device of another class", CharDevice(10, 183), "это устройство, а не терминал"},
      {"a device sysfs does not know", CharDevice(250, 9), "это устройство, а не терминал"},
      {"another terminal of major 5", CharDevice(5, 3), "это терминал, а не линия к устройству"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const platform::PortNodeCheck check = platform::CheckPortNode(c.node, sys.Path());
    if (c.reason) {
      EXPECT_EQ(check.kind, platform::PortNode::kNotSerial);
      EXPECT_EQ(check.reason, c.reason);
    } else {
      EXPECT_EQ(check.kind, platform::PortNode::kSerialLine);
    }
  }
}

TEST(PortNode, WithoutSysfsTheKnownConsolesAndMemoryDevicesAreStillRefused) {
  const std::string noSys = "/nonexistent-sys";
  EXPECT_EQ(platform::CheckPortNode(CharDevice(166, 0), noSys).kind,
            platform::PortNode::kSerialLine);
  for (const auto& node : {CharDevice(5, 1), CharDevice(4, 1), CharDevice(1, 3)}) {
    EXPECT_EQ(platform::CheckPortNode(node, noSys).kind, platform::PortNode::kNotSerial);
  }
}

TEST(PortPath, FilesFoldersAndMissingNamesAreJudgedByWhatIsThere) {
  TempDir dir;
  WriteText(dir.File("file"), "x");
  ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0600), 0);
  ASSERT_EQ(::symlink(dir.File("file").c_str(), dir.File("link-to-file").c_str()), 0);
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  const std::string slave = ::ptsname(master);
  struct Case {
    const char* name;
    std::string path;
    platform::PortNode kind;
    const char* reason;
  };
  const Case cases[] = {
      {"a regular file", dir.File("file"), platform::PortNode::kNotSerial, "это обычный файл"},
      {"a link to a regular file", dir.File("link-to-file"), platform::PortNode::kNotSerial,
       "это обычный файл"},
      {"a folder", dir.Path(), platform::PortNode::kNotSerial, "это папка"},
      {"a FIFO", dir.File("fifo"), platform::PortNode::kNotSerial, "это именованный канал (FIFO)"},
      {"a name too long for any file", "/" + std::string(5000, 'a'), platform::PortNode::kNotSerial,
       "слишком длинное имя"},
      {"a pseudo-terminal", slave, platform::PortNode::kSerialLine, ""},
      // A device being power-cycled: waited for.
      {"nothing there yet", dir.File("ttyACM9"), platform::PortNode::kMissing, ""},
      {"no path", "", platform::PortNode::kMissing, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const platform::PortNodeCheck check = platform::CheckPortPath(c.path);
    EXPECT_EQ(check.kind, c.kind);
    EXPECT_EQ(check.reason, c.reason);
  }
  ::close(master);
  EXPECT_EQ(platform::NotSerialPortText("/dev/console", "это системная консоль"),
            "/dev/console — не последовательный порт (это системная консоль).");
}

}  // namespace

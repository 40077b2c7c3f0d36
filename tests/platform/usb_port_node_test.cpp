// A port's USB identity read from its own node: the device number of the node leads through a
// sysfs tree (here a fake one, in a temporary folder) up to the USB device.

#include "usb_port_node.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <filesystem>
#include <fstream>

#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;

void Write(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file) << text << "\n";
}

// /dev/null stands for the port: any character device does, since only its number is read.
std::string NullNumber() {
  struct stat st {};
  if (::stat("/dev/null", &st) != 0) return "";
  return std::to_string(major(st.st_rdev)) + ":" + std::to_string(minor(st.st_rdev));
}

class UsbPortNode : public ::testing::Test {
 protected:
  // The tree of a USB CDC port: the USB device 1-2 (ids, serial, names), its interface 1-2:1.0
  // (no ids), the tty under it, and /sys/dev/char/MAJOR:MINOR leading to the tty.
  void SetUp() override {
    roots_.sys = dir_.File("sys");
    roots_.udevData = dir_.File("udev");
    usbDevice_ = fs::path(roots_.sys) / "devices/pci0000:00/0000:00:14.0/usb1/1-2";
    Write(usbDevice_ / "idVendor", "04d8");
    Write(usbDevice_ / "idProduct", "000a");
    Write(usbDevice_ / "serial", "SYSFS 42");
    Write(usbDevice_ / "manufacturer", "Maker");
    Write(usbDevice_ / "product", "Boot Device");
    const fs::path tty = usbDevice_ / "1-2:1.0/tty/ttyACM0";
    fs::create_directories(tty);
    LinkNodeTo(tty);
  }

  void LinkNodeTo(const fs::path& folder) {
    const fs::path link = fs::path(roots_.sys) / "dev/char" / NullNumber();
    fs::create_directories(link.parent_path());
    fs::remove(link);
    fs::create_directory_symlink(folder, link);
  }

  TempDir dir_;
  platform::DeviceTreeRoots roots_;
  fs::path usbDevice_;
};

TEST_F(UsbPortNode, TheUsbDeviceAboveTheNodeGivesItsIdsAndSysfsNames) {
  const std::optional<platform::UsbSerialPort> port = platform::UsbPortOfNode("/dev/null", roots_);
  ASSERT_TRUE(port.has_value());
  EXPECT_EQ(port->path, "/dev/null");
  EXPECT_TRUE(port->hasUsbIds);
  EXPECT_EQ(port->vendorId, 0x04D8);
  EXPECT_EQ(port->productId, 0x000A);
  EXPECT_EQ(port->serialNumber, "SYSFS 42");
  EXPECT_EQ(port->manufacturer, "Maker");
  EXPECT_EQ(port->description, "Boot Device");
}

TEST_F(UsbPortNode, UdevsNamesComeFirstAsAPortListShowsThem) {
  Write(fs::path(roots_.udevData) / ("c" + NullNumber()),
        "I:123\nE:ID_SERIAL_SHORT=SYSFS_42\nE:ID_VENDOR=Maker_Inc\nE:ID_MODEL=Boot_Device\n"
        "G:systemd");
  const std::optional<platform::UsbSerialPort> port = platform::UsbPortOfNode("/dev/null", roots_);
  ASSERT_TRUE(port.has_value());
  EXPECT_EQ(port->serialNumber, "SYSFS_42");
  EXPECT_EQ(port->manufacturer, "Maker Inc");
  EXPECT_EQ(port->description, "Boot Device");
}

TEST_F(UsbPortNode, ANodeNotOnUsbOrNoCharacterDeviceIsNoUsbPort) {
  // A regular file, a missing path, a node whose device is a pseudo-terminal's (no USB device
  // above it), a node the tree does not know.
  EXPECT_FALSE(platform::UsbPortOfNode(
      dir_.File("sys/devices/pci0000:00/0000:00:14.0/usb1/1-2/idVendor"), roots_));
  EXPECT_FALSE(platform::UsbPortOfNode(dir_.File("missing"), roots_));
  const fs::path virtualTty = fs::path(roots_.sys) / "devices/virtual/tty/ptmx";
  fs::create_directories(virtualTty);
  LinkNodeTo(virtualTty);
  EXPECT_FALSE(platform::UsbPortOfNode("/dev/null", roots_));
  fs::remove(fs::path(roots_.sys) / "dev/char" / NullNumber());
  EXPECT_FALSE(platform::UsbPortOfNode("/dev/null", roots_));
}

}  // namespace

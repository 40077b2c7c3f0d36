// The device check: with AutoSearch off it passes untouched; with it on, the device's USB serial
// port is found by its USB ids, its maker's name and the port number after "COM".

#include "boot_fixture.h"
#include "device_check.h"

namespace {

class FakeUsb : public platform::UsbSerialLookup {
 public:
  std::vector<platform::UsbSerialPort> ports;
  mutable int calls = 0;
  std::vector<platform::UsbSerialPort> List() const override {
    ++calls;
    return ports;
  }
};

platform::UsbSerialPort DevicePort(const std::string& path, const std::string& maker = "Brevoskalder",
                                   uint16_t vendor = 0x04D8, uint16_t product = 0x000A) {
  platform::UsbSerialPort port;
  port.path = path;
  port.hasUsbIds = true;
  port.vendorId = vendor;
  port.productId = product;
  port.manufacturer = maker;
  port.description = "Boot Device";
  return port;
}

class DeviceCheckTest : public StepFixture {
 protected:
  void SetUp() override {
    for (int n : {3, 7, 12}) serial.Line(platform::DefaultPortPath(n));
    MakeDevice();
  }
  FakeUsb usb;
};

TEST_F(DeviceCheckTest, WithoutAutoSearchPassesAtOnceAndTouchesNothing) {
  usb.ports = {DevicePort(platform::DefaultPortPath(7))};
  const int opens = serial.openCount;
  EXPECT_TRUE(boot::CheckDevice(false, *link, usb));
  EXPECT_EQ(usb.calls, 0);
  EXPECT_EQ(serial.openCount, opens);
  EXPECT_TRUE(ui.shown.empty());
}

TEST_F(DeviceCheckTest, FriendlyNameEndsWithThePortNumberInParentheses) {
  EXPECT_EQ(boot::FriendlyName(DevicePort(platform::DefaultPortPath(7)), *link),
            "Brevoskalder Boot Device (COM7)");
  EXPECT_EQ(boot::FriendlyName(DevicePort("/dev/nowhere"), *link), "Brevoskalder Boot Device");
}

TEST_F(DeviceCheckTest, FindsTheDevicesPortAndOpensItAt19200) {
  usb.ports = {DevicePort(platform::DefaultPortPath(7))};
  EXPECT_TRUE(boot::CheckDevice(true, *link, usb));
  EXPECT_EQ(link->PortNumber, 7);
  EXPECT_EQ(serial.OpenPath(), platform::DefaultPortPath(7));
  EXPECT_EQ(link->BaudRate, 19200u);
  EXPECT_TRUE(ui.shown.empty());
}

TEST_F(DeviceCheckTest, SkipsOtherMakersOtherIdsAndAbsentPorts) {
  struct Case {
    const char* what;
    std::vector<platform::UsbSerialPort> ports;
    bool found;
    int port;
  };
  const Case cases[] = {
      {"nothing listed", {}, false, 0},
      {"another maker", {DevicePort(platform::DefaultPortPath(7), "Acme")}, false, 0},
      {"maker's name in other letter case", {DevicePort(platform::DefaultPortPath(7), "BREVOSKALDER")}, false, 0},
      {"another product", {DevicePort(platform::DefaultPortPath(7), "Brevoskalder", 0x04D8, 0x000B)}, false, 0},
      {"absent port first", {DevicePort(platform::DefaultPortPath(5)), DevicePort(platform::DefaultPortPath(12))}, true, 12},
      {"two-digit port", {DevicePort(platform::DefaultPortPath(12))}, true, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ui.shown.clear();
    usb.ports = c.ports;
    EXPECT_EQ(boot::CheckDevice(true, *link, usb), c.found);
    if (c.found) {
      EXPECT_EQ(link->PortNumber, c.port);
      EXPECT_TRUE(ui.shown.empty());
    } else {
      EXPECT_EQ(ui.shown, std::vector<std::string>{"error: Не вижу МК."});
    }
  }
}

TEST_F(DeviceCheckTest, ThirdDigitAfterComIsIgnored) {
  // A description that names COM123 first: the search reads "12".
  platform::UsbSerialPort port = DevicePort(platform::DefaultPortPath(3));
  port.description = "on COM123";
  usb.ports = {port};
  EXPECT_TRUE(boot::CheckDevice(true, *link, usb));
  EXPECT_EQ(link->PortNumber, 12);
}

TEST_F(DeviceCheckTest, CharactersThatAreNoNumberRaiseTheConversionError) {
  platform::UsbSerialPort port = DevicePort(platform::DefaultPortPath(3));
  port.description = "COMx port";
  usb.ports = {port};
  try {
    boot::CheckDevice(true, *link, usb);
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "'x' is not a valid integer value");
  }
}

TEST(PortNumberText, ReadsOneOrTwoCharactersAsAnInteger) {
  EXPECT_EQ(boot::PortNumberText("7"), 7);
  EXPECT_EQ(boot::PortNumberText("12"), 12);
  EXPECT_EQ(boot::PortNumberText(" 7"), 7);
  EXPECT_EQ(boot::PortNumberText("$A"), 10);
  for (const char* bad : {"", " ", "x", "7)", "$", "-"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(boot::PortNumberText(bad), std::runtime_error);
  }
}

}  // namespace

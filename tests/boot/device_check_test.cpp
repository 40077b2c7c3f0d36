// The device's own port among the ports the system lists (its USB id, then its serial number), and
// the check before each step, which leaves a named port as it is.

#include "device_check.h"

#include "boot_fixture.h"
#include "fake_usb.h"

namespace {

// Memory lines for ports 3, 7 and 12 are made before MakeDevice, so the port system lists them
// next to port 1.
class DeviceCheckTest : public StepFixture {
 protected:
  void SetUp() override {
    for (int n : {3, 7, 12}) serial.Line(platform::DefaultPortPath(n));
    MakeDevice();
  }
  FakeUsb usb;
};

// A port already named on the link needs no search: no USB listing, no change of PortNumber, no
// extra open and no message.
TEST_F(DeviceCheckTest, PassesAtOnceOnTheNamedPortAndTouchesNothing) {
  usb.Set({DevicePort(platform::DefaultPortPath(7))});
  const int port = link->PortNumber;
  const int opens = serial.openCount;
  EXPECT_TRUE(boot::CheckDevice(*link));
  EXPECT_EQ(usb.Calls(), 0u);
  EXPECT_EQ(link->PortNumber, port);
  EXPECT_EQ(serial.openCount, opens);
  EXPECT_TRUE(ui.shown.empty());
}

TEST(DevicePorts, AreThePortsWithTheDevicesUsbIdInTheSystemsOrder) {
  // Built by hand rather than with DevicePort. It carries the vendor and product numbers that the
  // two near-miss cases each change by one, yet the case expects it not to be found.
  platform::UsbSerialPort noIds;
  noIds.path = "/dev/ttyS0";
  noIds.vendorId = 0x04D8;
  noIds.productId = 0x000A;
  struct Case {
    const char* what;
    FakeUsb::Ports ports;
    std::vector<std::string> found;
  };
  const Case cases[] = {
      {"nothing listed", {}, {}},
      {"the device's id", {DevicePort("/dev/ttyACM3")}, {"/dev/ttyACM3"}},
      {"another product", {UsbPort("/dev/ttyACM0", 0x04D8, 0x000B)}, {}},
      {"another vendor", {UsbPort("/dev/ttyACM0", 0x04D9, 0x000A)}, {}},
      {"ids not known", {noIds}, {}},
      {"several, others between",
       {DevicePort("/dev/ttyACM5"), UsbPort("/dev/ttyUSB0", 0x0403, 0x6001),
        DevicePort("/dev/ttyACM1")},
       {"/dev/ttyACM5", "/dev/ttyACM1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh FakeUsb for each case, so Calls() of 1 shows that DevicePorts asks for the full list
    // exactly once. Any matches come out in the order the list gives them.
    FakeUsb usb({c.ports});
    std::vector<std::string> found;
    for (const platform::UsbSerialPort& port : boot::DevicePorts(usb)) found.push_back(port.path);
    EXPECT_EQ(found, c.found);
    EXPECT_EQ(usb.Calls(), 1u);
  }
}

TEST(DevicePorts, WithASerialNumberAreOnlyThePortsThatCarryIt) {
  const FakeUsb usb({{DevicePort("/dev/ttyACM0", "A1"), DevicePort("/dev/ttyACM1", "B2"),
                      UsbPort("/dev/ttyUSB0", 0x0403, 0x6001, "B2"), DevicePort("/dev/ttyACM2")}});
  // ttyUSB0 carries "B2" too but has another USB id, so only ttyACM1 matches. Without a serial
  // number, the three ports with the device's id are all found, ttyACM2 among them though it has
  // none.
  const std::vector<platform::UsbSerialPort> found = boot::DevicePorts(usb, "B2");
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found.front().path, "/dev/ttyACM1");
  EXPECT_EQ(boot::DevicePorts(usb, "C3").size(), 0u);
  EXPECT_EQ(boot::DevicePorts(usb).size(), 3u);
}

}  // namespace

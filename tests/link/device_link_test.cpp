// The transaction engine against the simulated device model, in-process on the virtual clock.

#include <gtest/gtest.h>

#include "../support/hex.h"
#include "../support/in_process_device.h"
#include "link_error.h"
#include "link_fixture.h"

namespace {

// Each test gets port 1 with a simulated device on its memory line: power delay 0, 19200 baud,
// line mode 2 (every request echoed) and a reply timeout of 100 ms.
class DeviceLinkTest : public LinkFixture {
 protected:
  void SetUp() override {
    MakeLink({1});
    sim::DeviceOptions options;
    options.powerDelayMs = 0;
    device = std::make_unique<InProcessDevice>(LineOf(1), options);
    link->SetActive(true);
    link->SetBaudRate(19200);
    link->SetLineMode(2);
    link->ReplyTimeout = 100;
  }
  std::unique_ptr<InProcessDevice> device;
};

// Makes the same 128 requests as the pseudo-terminal run: one identify and 127 page reads. In echo
// mode each request raises priority once and restores it once.
TEST_F(DeviceLinkTest, IdentifyAndEveryPageOverTheEchoLine) {
  link->Request(252, 1);
  EXPECT_EQ(link->GetByte(), 7);
  EXPECT_EQ(link->GetWord(), 0x8102);
  std::vector<uint8_t> image;
  for (uint16_t page = 1; page <= 127; ++page) {
    link->BeginRequest(252, 5);
    link->PutWord(page);
    link->Transact();
    for (int i = 0; i < 32; ++i) image.push_back(link->GetByte());
  }
  const auto& memory = device->device.SettingsMemory();
  EXPECT_EQ(image, std::vector<uint8_t>(memory.begin() + 32, memory.begin() + 4096));

  std::vector<std::string> expected{Hex(BootRequest(1, {}))};
  for (int page = 1; page <= 127; ++page)
    expected.push_back(Hex(BootRequest(5, {uint8_t(page), 0})));
  EXPECT_EQ(device->HostFrames(), expected);
  EXPECT_EQ(priority.raised, 128);
  EXPECT_EQ(priority.restored, 128);
}

// Each rule replaces the previous one and the frame log starts empty, so HostFrames counts only
// this case's frames. Every case sends three frames because each failure is tried three times.
// busy:count=2 answers busy twice and lets the third attempt through without error.
TEST_F(DeviceLinkTest, InjectedFaultsReachTheHostAsItsErrors) {
  struct Case {
    const char* rule;
    std::string error;
    int requests;  // frames the device saw
  } cases[] = {
      {"busy", "Устройство занято. Возможно, оно находится в режиме местного управления.", 3},
      {"corrupt", "RS232. Ошибка обмена.(0)", 3},
      {"drop", "RS232. Нет связи. Проверьте правильность соединения PC и устройства.", 3},
      {"truncate=3", "RS232. Ошибка задержки приема внутри блока.", 3},
      {"zero-header", "RS232. Ошибка обмена.(4)", 3},
      {"busy:count=2", "", 3},  // the third attempt gets through
  };
  for (const auto& c : cases) {
    std::string error;
    const auto rule = sim::ParseFault(c.rule, error);
    ASSERT_TRUE(rule) << c.rule << ": " << error;
    device->device.ClearFaults();
    device->device.AddFault(*rule);
    device->log.clear();
    std::string got;
    try {
      link->Request(252, 1);
    } catch (const dl::LinkError& e) {
      got = e.what();
    }
    EXPECT_EQ(got, c.error) << c.rule;
    EXPECT_EQ(static_cast<int>(device->HostFrames().size()), c.requests) << c.rule;
  }
}

// With echo off, the device's reply is read as the echo and the reply wait then runs out. With
// echo back on, the same request succeeds.
TEST_F(DeviceLinkTest, AMissingEchoCostsTheReplyAndTheAttempt) {
  device->device.SetEcho(false);
  EXPECT_THROW(link->Request(252, 1), dl::LinkError);
  device->device.SetEcho(true);
  EXPECT_NO_THROW(link->Request(252, 1));
}

}  // namespace

#pragma once
// A step's world in memory: the link on port 1 of an in-memory port system, wired to the
// simulated device, a virtual clock, a scripted user, and the step environment over them.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "DL_RS232.h"
#include "hex.h"
#include "in_process_device.h"
#include "memory_serial.h"
#include "scripted_ui.h"
#include "step_env.h"
#include "step_parts.h"
#include "temp_dir.h"

namespace boot {
// A step's report compared with how it should have ended, in EXPECT_EQ; a failure prints the
// outcome, the stage and the message.
inline bool operator==(const StepReport& report, Outcome outcome) {
  return report.outcome == outcome;
}
inline void PrintTo(const StepReport& report, std::ostream* out) {
  *out << "outcome " << static_cast<int>(report.outcome) << " at stage "
       << static_cast<int>(report.stage) << ", message \"" << report.message << "\"";
}
}  // namespace boot

class StepFixture : public ::testing::Test {
 protected:
  // Makes the device with `options` (power delay 0 unless set) on port 1 and the link, set up as
  // the main window leaves it: RS485 with echo, 19200 baud, 100 ms reply time, port closed.
  void MakeDevice(sim::DeviceOptions options);
  void MakeDevice() { MakeDevice(DefaultOptions()); }
  static sim::DeviceOptions DefaultOptions();

  // The frames the host sent since the device was made, as hex text.
  std::vector<std::string> Frames() const { return device->HostFrames(); }
  // The frames with command `command`.
  std::vector<std::string> FramesOf(uint8_t command) const;
  // The commands of the frames the host sent, in order.
  std::vector<int> Commands() const;

  // A file in the test's temporary folder with `bytes`; returns its path.
  std::string WriteFile(const std::string& name, const std::vector<uint8_t>& bytes);
  std::string Folder() const { return folder_.Path(); }

  platform::MemoryLine& Line() { return serial.Line(platform::DefaultPortPath(1)); }

  StepFixture();
  ~StepFixture() override;

  platform::VirtualClock clock{5000};
  platform::MemorySerialHandle serial{clock};
  platform::NoMessageLoop messages;
  platform::CountingPriority priority;
  platform::PortTable ports;
  platform::ScriptedUi ui;
  // The window's way: the file chosen in the scripted dialog (ui.fileChoices), read once.
  platform::DialogFileSource files{ui};
  platform::NoUsbSerialLookup noUsb;
  boot::StepState state;
  std::unique_ptr<InProcessDevice> device;
  std::unique_ptr<dl::TDL_RS> link;
  std::unique_ptr<boot::StepEnv> env;

 private:
  TempDir folder_;
};

// Reading the device's identity and table of entries (pic32boot-cli info) from a device whose
// identity, settings memory and replies come from the fuzzer (hostile_device.h). Every ending must
// be an outcome or a dl::LinkError; the entries listed are never more than the table holds, and an
// honest device's answers arrive unchanged.

#include <algorithm>

#include "device_info.h"
#include "device_world.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const TempFolder folder;
  FuzzInput input(data, size);
  DeviceWorld world(input, folder);
  boot::DeviceInfo info;
  const boot::Outcome outcome = world.Run([&] { return boot::ReadDeviceInfo(world.env, info); });
  if (outcome != boot::Outcome::Done) return 0;
  Require(info.Entries.size() <= static_cast<size_t>(boot::kMaxFatEntries));
  Require(info.Entries.size() ==
          static_cast<size_t>(std::max(0, std::min(info.EntryCount, boot::kMaxFatEntries))));
  if (world.device.Honest()) {
    Require(info.DeviceType == world.device.DeviceType());
    Require(info.DeviceVersion == world.device.DeviceVersion());
    const std::vector<uint8_t>& memory = world.device.Memory();
    Require(std::equal(info.Fat.begin(), info.Fat.end(), memory.begin() + 32));
  }
  return 0;
}

// The settings restore and its check (pic32boot-cli restore --verify) against a device whose
// identity, settings memory and replies come from the fuzzer (hostile_device.h).
//
// Input: the device (hostile_device.h), then the length of the file's image (word) and its bytes;
// the file carries the device's DeviceVersion, so that a run gets past the first version test. Then
// the device's mode bytes for each request, as hostile_device.h describes.
//
// Every ending must be an outcome or a dl::LinkError. Each entry written carries exactly the
// file's bytes of its entry, and with an honest device the check finds the device holding what
// was sent, whatever its table.

#include <algorithm>

#include "device_world.h"
#include "link_error.h"
#include "restore.h"
#include "restore_verify.h"
#include "settings_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const TempFolder folder;
  FuzzInput input(data, size);
  DeviceWorld world(input, folder);
  const size_t imageBytes = input.Word();
  const std::vector<uint8_t> image = input.Bytes(std::min(imageBytes, boot::kSettingsImageBytes));
  const std::vector<uint8_t> bytes = boot::BuildSettingsFile(world.device.DeviceVersion(), image);
  world.ui.fileChoices.push_back(folder.Write("settings.brev", bytes.data(), bytes.size()));

  std::vector<boot::WrittenEntry> written;
  const boot::Outcome outcome = world.Run([&] {
    return boot::Restore(world.env,
                         [&written](const boot::WrittenEntry& e) { written.push_back(e); });
  });
  for (const boot::WrittenEntry& e : written) {
    const boot::FatEntry own = boot::FatEntryAt(image.data(), e.number);
    Require(own.address >= boot::kImageStartAddress &&
            own.address - boot::kImageStartAddress + e.sent.size() <= image.size());
    Require(std::equal(e.sent.begin(), e.sent.end(),
                       image.begin() + (own.address - boot::kImageStartAddress)));
  }
  if (outcome != boot::Outcome::Done) return 0;

  // Checked on its own: a check that ends without a link error and without success must name
  // the difference it found.
  boot::VerifyReport report;
  try {
    const boot::Outcome verified = boot::VerifyRestore(world.env, written, report);
    Require(verified == boot::Outcome::Done || !world.device.Honest());
    Require(verified == boot::Outcome::Done || report.firstDifference);
  } catch (const dl::LinkError&) {
    Require(!world.device.Honest());
  }
  Require(!world.serial.IsOpen());
  return 0;
}

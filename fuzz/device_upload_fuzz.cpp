// The firmware upload against a device whose identity, settings memory, replies and ProgramBlock
// results come from the fuzzer (hostile_device.h).
//
// Input: the device (hostile_device.h), then the firmware file: a byte whose bit 0 gives the file
// the device's type and version (else a type byte and a version word follow), a block count byte
// (0 to 2), the base address (four bytes), and a byte the blocks are filled from. Then the
// device's mode bytes for each request.
//
// Every ending must be an outcome (a dl::LinkError only from a damaged Identify reply). With an
// honest device, a file of another type or version is refused, and one whose every block was
// programmed ends Done with each block in program memory and the reset marker in settings page 0.

#include "device_world.h"
#include "rom_image.h"
#include "upload.h"

namespace {

std::vector<uint8_t> RomFile(FuzzInput& input, const HostileDevice& device) {
  const bool matching = (input.Byte() & 1) != 0;
  const uint8_t type = matching ? device.DeviceType() : input.Byte();
  const uint16_t version = matching ? device.DeviceVersion() : input.Word();
  const size_t blocks = input.Byte() % 3;
  uint32_t base = 0;
  for (int i = 0; i < 4; ++i) base |= uint32_t{input.Byte()} << (8 * i);
  const uint8_t fill = input.Byte();
  std::vector<uint8_t> rom(blocks * 4096);
  for (size_t k = 0; k < rom.size(); ++k) rom[k] = static_cast<uint8_t>(fill + k * 7);
  const uint8_t trailer[boot::kRomTrailerBytes] = {type,
                                                   static_cast<uint8_t>(version),
                                                   static_cast<uint8_t>(version >> 8),
                                                   static_cast<uint8_t>(base),
                                                   static_cast<uint8_t>(base >> 8),
                                                   static_cast<uint8_t>(base >> 16),
                                                   static_cast<uint8_t>(base >> 24)};
  rom.insert(rom.end(), trailer, trailer + sizeof trailer);
  return rom;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const TempFolder folder;
  FuzzInput input(data, size);
  DeviceWorld world(input, folder);
  const std::vector<uint8_t> rom = RomFile(input, world.device);
  world.ui.fileChoices.push_back(folder.Write("firmware.rom", rom.data(), rom.size()));
  const std::optional<boot::RomImage> image = boot::ParseRomImage(rom);

  // A link error can come only from the Identify reply, read before the upload's own handling.
  const boot::Outcome outcome = world.Run([&] { return boot::Upload(world.env); });
  if (!world.device.Honest()) return 0;
  const bool fits = image->DeviceType == world.device.DeviceType() &&
                    image->DeviceVersion == world.device.DeviceVersion();
  Require(fits || outcome == boot::Outcome::Refused);
  if (!fits || !world.device.ProgramSucceeded()) return 0;
  Require(outcome == boot::Outcome::Done);
  for (size_t i = 0; i < image->BlockCount(); ++i) {
    const auto block = world.device.Program().find(image->BlockAddress(i));
    Require(block != world.device.Program().end());
    Require(std::equal(block->second.begin(), block->second.end(), image->Block(i)));
  }
  const std::vector<uint8_t>& memory = world.device.Memory();
  Require(std::equal(memory.begin() + 16, memory.begin() + 20, boot::kSettingsResetMarker));
  return 0;
}

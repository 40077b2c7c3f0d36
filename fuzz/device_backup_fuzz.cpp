// The settings backup against a device whose identity, settings memory and replies come from the
// fuzzer (hostile_device.h). Every ending must be an outcome or a dl::LinkError; a backup that
// ends Done has written one file of 4066 bytes, which holds what an honest device holds.

#include <filesystem>

#include "backup.h"
#include "device_world.h"
#include "file_io.h"
#include "rom_image.h"
#include "settings_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const TempFolder folder;
  FuzzInput input(data, size);
  DeviceWorld world(input, folder);
  std::string path;
  const boot::Outcome outcome = world.Run([&] { return boot::Backup(world.env, &path); });
  if (outcome != boot::Outcome::Done) {
    Require(std::filesystem::is_empty(folder.Path()));
    return 0;
  }
  const std::optional<boot::SettingsFile> file =
      boot::ParseSettingsFile(platform::ReadUserFile(path, boot::kSettingsFileMaxBytes).bytes);
  Require(file && file->Image.size() == boot::kSettingsImageBytes);
  if (world.device.Honest()) {
    const std::vector<uint8_t>& memory = world.device.Memory();
    Require(file->DeviceVersion == world.device.DeviceVersion());
    Require(std::equal(file->Image.begin(), file->Image.end(), memory.begin() + 32));
  }
  std::filesystem::remove(path);
  return 0;
}

// The ".brev" reader with the restore's checks, then the restore itself against the in-process
// simulated device. The fuzzer's bytes are the whole file.
//
// Checked besides memory and undefined behaviour: a file that RestoreRefusal lets through has every
// entry it would write inside its image, and the restore sends nothing that is not the file's:
// each LoadSettingsChunk carries exactly the bytes of the file's entry at the chunk's place, and
// never more than the entry's length allows. The restore runs twice: against a device with its
// factory settings, and against a device that holds the file's own image (so that the version
// checks pass and the file's table is the device's).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "commands.h"
#include "in_process_device.h"
#include "link_error.h"
#include "link_world.h"
#include "require.h"
#include "restore.h"
#include "settings_file.h"
#include "settings_layout.h"
#include "temp_folder.h"
#include "usb_serial.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Checks RestoreRefusal's promise on its own terms: with no refusal, the bytes sent for every entry
// lie inside the file's image.
void CheckRefusal(const boot::SettingsFile& file, const uint8_t* deviceFat) {
  if (boot::RestoreRefusal(file, deviceFat)) return;
  const int32_t count =
      std::min(boot::FatEntryCount(file.Image.data()), boot::FatEntryCount(deviceFat));
  Require(count <= boot::kMaxFatEntries);
  for (int i = 1; i <= count; ++i) {
    const boot::FatEntry own = boot::FatEntryAt(file.Image.data(), i);
    const boot::FatEntry device = boot::FatEntryAt(deviceFat, i);
    Require(own.address >= boot::kImageStartAddress && own.length >= boot::kEntryTailBytes);
    Require(device.length >= boot::kEntryTailBytes);
    const size_t send = std::min(own.length, device.length) - boot::kEntryTailBytes;
    Require(own.address - boot::kImageStartAddress + send <= file.Image.size());
  }
}

// Follows the host's frames during a restore and checks every LoadSettingsChunk against the file.
class ChunkChecker {
 public:
  ChunkChecker(const boot::SettingsFile& file, Bytes deviceFat)
      : file_(file), deviceFat_(std::move(deviceFat)) {}

  void HostWrote(const Bytes& frame) {
    // A frame sent again after a failed attempt is the same request.
    if (frame == last_) return;
    last_ = frame;
    // Length, address, header word 01 00, command, data, checksum.
    if (frame.size() < 6) return;
    const uint8_t command = frame[4];
    if (command == boot::kPrepareSettingsRegion) {
      ++entry_;
    } else if (command == boot::kLoadSettingsChunk) {
      CheckChunk(frame);
    }
  }

 private:
  void CheckChunk(const Bytes& frame) {
    Require(entry_ >= 1 && entry_ <= boot::kMaxFatEntries);
    Require(frame.size() >= 10);
    const size_t k = frame[5] | frame[6] << 8;
    const size_t n = frame[7] | frame[8] << 8;
    Require(n >= 1 && n <= boot::kPageBytes && frame.size() == 10 + n);
    const boot::FatEntry own = boot::FatEntryAt(file_.Image.data(), entry_);
    const boot::FatEntry device = boot::FatEntryAt(deviceFat_.data(), entry_);
    const size_t send = std::min(own.length, device.length) - boot::kEntryTailBytes;
    Require(boot::kPageBytes * k + n <= send);
    const size_t from = own.address - boot::kImageStartAddress + boot::kPageBytes * k;
    Require(from + n <= file_.Image.size());
    Require(std::equal(frame.begin() + 9, frame.begin() + 9 + static_cast<std::ptrdiff_t>(n),
                       file_.Image.begin() + static_cast<std::ptrdiff_t>(from)));
  }

  const boot::SettingsFile& file_;
  Bytes deviceFat_;
  Bytes last_;
  int entry_ = 0;
};

void RunRestore(const std::string& path, const boot::SettingsFile& file,
                sim::DeviceOptions options) {
  options.powerDelayMs = 0;
  LinkWorld world;
  InProcessDevice device(world.Line(), std::move(options));
  const Bytes& memory = device.device.SettingsMemory();
  ChunkChecker checker(file, Bytes(memory.begin() + sim::kFatAddress,
                                   memory.begin() + sim::kFatAddress + boot::kFatBytes));
  // Checks each frame before the device sees it.
  world.Line().onWrite = [&checker, toDevice = world.Line().onWrite](const Bytes& bytes,
                                                                     uint32_t tick) {
    checker.HostWrote(bytes);
    toDevice(bytes, tick);
  };

  dl::TDL_RS& link = *world.link;
  world.SetUpForSteps();
  platform::NoUsbSerialLookup noUsb;
  boot::StepState state;
  boot::StepEnv env{link, world.messages, world.clock, noUsb, state, ""};
  world.ui.confirmations.push_back(platform::kAnswerYes);
  world.ui.fileChoices.push_back(path);
  try {
    boot::Restore(env);
  } catch (const dl::LinkError&) {
    // The device refused a request the file asked for; nothing outside the file was sent.
  }
  Require(!world.serial.IsOpen());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const TempFolder temp;
  const Bytes bytes(data, data + size);
  const std::optional<boot::SettingsFile> file = boot::ParseSettingsFile(bytes);
  if (!file) {
    Require(size < boot::kSettingsFileHeaderBytes + boot::kFatBytes);
    return 0;
  }
  Require(file->Image.size() == size - boot::kSettingsFileHeaderBytes);

  const Bytes factory = sim::FactorySettings(sim::kDefaultFatVersion);
  CheckRefusal(*file, factory.data() + sim::kFatAddress);
  CheckRefusal(*file, file->Image.data());

  const std::string path = temp.Write("settings.brev", data, size);
  RunRestore(path, *file, sim::DeviceOptions{});

  // The device holds the file's image after its own page 0, cut or padded to its memory's size.
  sim::DeviceOptions own;
  own.deviceVersion = file->DeviceVersion;
  own.settingsImage.assign(factory.begin(), factory.begin() + sim::kFatAddress);
  own.settingsImage.insert(
      own.settingsImage.end(), file->Image.begin(),
      file->Image.begin() +
          static_cast<std::ptrdiff_t>(std::min(file->Image.size(), boot::kSettingsImageBytes)));
  own.settingsImage.resize(sim::kSettingsMemorySize, sim::kErasedByte);
  RunRestore(path, *file, std::move(own));
  return 0;
}

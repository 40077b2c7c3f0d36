#include "restore.h"

#include <algorithm>

#include "boot_texts.h"
#include "commands.h"
#include "device_check.h"
#include "rom_image.h"
#include "settings_file.h"
#include "step_parts.h"
#include "user_interface.h"
#include "wait_bootloader.h"

namespace boot {

namespace {

// One entry: the device's region prepared, the bytes sent in chunks of 32 (the short one last),
// the region stored. Every request of the entry gets 2000 ms.
void WriteEntry(dl::TDL_RS& link, uint16_t deviceAddress, uint16_t regionLength,
                const std::vector<uint8_t>& data) {
  PrepareSettingsRegion(link, deviceAddress, regionLength, kRestoreReplyMs);
  const size_t fullChunks = data.size() / kPageBytes;
  for (size_t c = 0; c < fullChunks; ++c) {
    LoadSettingsChunk(link, static_cast<uint16_t>(c), data.data() + c * kPageBytes, kPageBytes,
                      kRestoreReplyMs);
  }
  if (const size_t rest = data.size() % kPageBytes) {
    LoadSettingsChunk(link, static_cast<uint16_t>(fullChunks),
                      data.data() + fullChunks * kPageBytes, static_cast<uint16_t>(rest),
                      kRestoreReplyMs);
  }
  StoreSettingsRegion(link, deviceAddress, regionLength, kRestoreReplyMs);
}

}  // namespace

StepReport Restore(StepEnv& env) {
  return RunReported(env, [&env](StepReport& report) {
    report.stage = Stage::Confirm;
    if (platform::ConfirmBox(env.ui, texts::kRestoreConfirm) != platform::kAnswerYes) {
      return Outcome::NotStarted;
    }
    report.stage = Stage::Check;
    dl::TDL_RS& link = env.link;
    StepState& state = env.state;
    if (!CheckDevice(link)) return Outcome::NotStarted;
    const PortSession port(link);
    std::optional<SettingsFile> file;
    uint8_t deviceFat[kFatBytes] = {};
    const std::unique_ptr<platform::Progress> progress = ShowWaitingProgress(env.ui);

    if (const std::optional<Outcome> end = AwaitDevice(env, report, *progress)) return *end;
    state.DeviceVersion = report.device->DeviceVersion;

    // Chosen while the waiting text still shows.
    report.stage = Stage::ChooseFile;
    const std::optional<platform::ChosenFile> chosen =
        env.files.Choose(platform::FileKind::Settings, kSettingsFileMaxBytes);
    if (!chosen) return Outcome::Cancelled;
    report.filePath = chosen->path;
    if (!chosen->refusal.empty()) throw FileError(chosen->refusal);
    report.fileDigest = chosen->digest;
    report.stage = Stage::CheckFile;
    file = ParseSettingsFile(chosen->bytes);
    // A table that lists no entry, a negative count (overwritten or erased) or entries outside
    // the file: nothing of it can be written back, which must not end as a success.
    if (!file || SettingsFileDamage(*file)) {
      ShowError(env, report, texts::kSettingsFileDamaged);
      return Outcome::Refused;
    }
    state.SettingsVersion = file->DeviceVersion;
    if (state.SettingsVersion != state.DeviceVersion) {
      ShowError(env, report, texts::kDeviceVersionMismatch);
      return Outcome::Refused;
    }
    if (env.acceptFile && !env.acceptFile(report)) return Outcome::Refused;
    std::copy_n(file->Image.begin(), kFatHeaderBytes, state.FatHeader.begin());
    state.SettingsFatVersion = FatVersion(state.FatHeader.data());
    report.fileFatVersion = state.SettingsFatVersion;

    report.stage = Stage::Read;
    StartGaugePhase(*progress, texts::kReadingFat, env);
    if (!HideCancelUnlessPressed(*progress)) return Outcome::Cancelled;
    for (uint16_t p = 1; p <= kFatPages; ++p) {
      ReadSettingsPage(link, p, deviceFat + (p - 1) * kPageBytes);
      progress->SetProgress(RoundHalfEven(p * 100u, kFatPages));
    }
    std::copy_n(deviceFat, kFatHeaderBytes, state.FatHeader.begin());
    state.DeviceFatVersion = FatVersion(state.FatHeader.data());
    report.deviceFatVersion = state.DeviceFatVersion;
    report.stage = Stage::CheckFile;
    if (state.DeviceFatVersion != state.SettingsFatVersion) {
      ShowError(env, report, texts::kFatVersionMismatch);
      return Outcome::Refused;
    }
    // Every entry is checked before the first write, so that a damaged file changes nothing.
    if (RestoreRefusal(*file, deviceFat)) {
      ShowError(env, report, texts::kSettingsFileDamaged);
      return Outcome::Refused;
    }

    const uint8_t* fileFat = file->Image.data();
    const int32_t count = std::min(FatEntryCount(fileFat), FatEntryCount(deviceFat));
    // A device whose table lists no entry (an erased table reads as -1) would take none of the
    // file's: that is no success to report.
    if (count <= 0 && FatEntryCount(fileFat) > 0) {
      ShowError(env, report, texts::kDeviceTableEmpty);
      return Outcome::Failed;
    }

    report.stage = Stage::Write;
    report.deviceState = DeviceState::SettingsIncomplete;
    StartGaugePhase(*progress, texts::kWritingSettings, env, /*keepPowerOn=*/true);
    for (int i = 1; i <= count; ++i) {
      // A stop request (the command line's Ctrl-C; the window hides Cancel here) ends the step
      // between two entries, so that no entry is left half written.
      if (progress->Cancelled()) return Outcome::Cancelled;
      const FatEntry own = FatEntryAt(fileFat, i);
      const FatEntry device = FatEntryAt(deviceFat, i);
      // 16-bit arithmetic, as the device's table is; the lengths are at least 4 here.
      const uint16_t sendLength =
          static_cast<uint16_t>(std::min(own.length, device.length) - kEntryTailBytes);
      const uint16_t regionLength = static_cast<uint16_t>(device.length - kEntryTailBytes);
      // The file's copy of the entry, from its first byte; RestoreRefusal made sure it is there.
      const auto from = file->Image.begin() + (own.address - kImageStartAddress);
      WrittenEntry written{i, device.address, regionLength,
                           std::vector<uint8_t>(from, from + sendLength)};
      WriteEntry(link, device.address, regionLength, written.sent);
      report.entriesWritten.push_back(std::move(written));
      progress->SetProgress(RoundHalfEven(static_cast<uint64_t>(i) * 100, count));
    }
    report.deviceState = DeviceState::SettingsUnverified;
    ShowInformation(env, report, texts::kSettingsWritten);
    return Outcome::Done;
  });
}

}  // namespace boot

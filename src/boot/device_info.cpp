/*
 * Reads a device's identity and its table of settings entries into a DeviceInfo. ReadDeviceInfo
 * waits for the bootloader through AwaitDevice and copies the type and version from the device's
 * reply. It then reads the table page by page into a local buffer and hands that buffer to
 * ReadFatFields, which decodes the count, the table version and the listed entries.
 */
#include "device_info.h"

#include <algorithm>

#include "boot_texts.h"
#include "commands.h"
#include "device_check.h"
#include "step_parts.h"
#include "wait_bootloader.h"

namespace boot {

void ReadFatFields(const uint8_t* fat, DeviceInfo& info) {
  std::copy_n(fat, kFatBytes, info.Fat.begin());
  info.EntryCount = FatEntryCount(fat);
  info.FatVersion = boot::FatVersion(fat);
  info.Entries.clear();
  // A negative count lists nothing and a count above kMaxFatEntries is cut to it, so Entries never
  // grows past kMaxFatEntries.
  const int32_t listed = std::clamp<int32_t>(info.EntryCount, 0, kMaxFatEntries);
  for (int i = 1; i <= listed; ++i) info.Entries.push_back(FatEntryAt(fat, i));
}

StepReport ReadDeviceInfo(StepEnv& env, DeviceInfo& info) {
  return RunReported(env, [&env, &info](StepReport& report) {
    dl::TDL_RS& link = env.link;
    if (!CheckDevice(link)) return Outcome::NotStarted;
    const PortSession port(link);
    const std::unique_ptr<platform::Progress> progress = ShowWaitingProgress(env.ui);

    if (const std::optional<Outcome> end = AwaitDevice(env, report, *progress)) return *end;
    info.DeviceType = report.device->DeviceType;
    info.DeviceVersion = report.device->DeviceVersion;
    info.ChunkSize = ChunkSize(info.DeviceVersion);

    report.stage = Stage::Read;
    StartGaugePhase(*progress, texts::kReadingFat, env);
    progress->SetCancelVisible(false);
    uint8_t fat[kFatBytes] = {};
    for (uint16_t p = 1; p <= kFatPages; ++p) {
      ReadSettingsPage(link, p, fat + (p - 1) * kPageBytes);
      // Page p gives p·100/kFatPages rounded, so the last page always shows 100.
      progress->SetProgress(RoundHalfEven(p * 100u, kFatPages));
    }
    ReadFatFields(fat, info);
    report.deviceFatVersion = info.FatVersion;
    return Outcome::Done;
  });
}

}  // namespace boot

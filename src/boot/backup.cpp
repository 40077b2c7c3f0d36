#include "backup.h"

#include <unistd.h>

#include <cerrno>

#include "boot_texts.h"
#include "commands.h"
#include "device_check.h"
#include "file_io.h"
#include "settings_file.h"
#include "step_parts.h"
#include "wait_bootloader.h"

namespace boot {

std::optional<std::string> BackupFolderRefusal(const std::string& folder) {
  std::optional<std::string> reason = platform::SharedFolderRefusal(folder);
  if (!reason) reason = platform::ForeignFolderRefusal(folder, ::geteuid());
  if (!reason) return std::nullopt;
  return texts::kCannotSaveSettings + *reason + ".";
}

Outcome Backup(StepEnv& env, std::string* writtenPath,
               const std::function<bool(const Identification&)>& accept) {
  if (const std::optional<std::string> refusal = BackupFolderRefusal(env.backupDir)) {
    platform::ErrorBox(*refusal);
    return Outcome::Refused;
  }
  dl::TDL_RS& link = env.link;
  if (!CheckDevice(env.state.AutoSearch, link, env.usb)) return Outcome::NotStarted;
  const PortSession port(link);
  std::vector<uint8_t> pages;
  const std::unique_ptr<platform::Progress> progress = ShowWaitingProgress();

  if (!WaitForBootloader(link, *progress, env.messages, env.clock)) return Outcome::Cancelled;
  const Identification device = ReadIdentification(link);
  env.state.SettingsVersion = device.DeviceVersion;
  if (accept && !accept(device)) return Outcome::Refused;

  StartGaugePhase(*progress, texts::kReadingSettings, env);
  if (!HideCancelUnlessPressed(*progress)) return Outcome::Cancelled;
  pages.reserve(kSettingsImageBytes);
  // ReplyTimeout stays at the 100 ms of the wait.
  for (uint16_t p = kFirstImagePage; p <= kLastImagePage; ++p) {
    uint8_t page[kPageBytes];
    ReadSettingsPage(link, p, page);
    pages.insert(pages.end(), page, page + kPageBytes);
    progress->SetProgress(RoundHalfEven(p * 100u, kLastImagePage));
  }

  // Named after the moment the last page was read; a name already taken gets "_2", "_3", ...,
  // so an earlier backup is never replaced.
  const std::string stem = SettingsFileStem(env.now());
  const std::optional<std::string> path = platform::WriteNewFileWhole(
      env.backupDir, stem, kSettingsExtension, BuildSettingsFile(env.state.SettingsVersion, pages));
  if (!path) {
    const int error = errno;
    throw FileError(std::string(texts::kCannotWriteFile) + stem + kSettingsExtension +
                    texts::kIntoFolder + platform::AbsolutePath(env.backupDir) + " (" +
                    platform::ErrorText(error) + ").");
  }
  if (writtenPath) *writtenPath = *path;
  const size_t slash = path->rfind('/');
  platform::InfoBox(texts::kSettingsSaved +
                    (slash == std::string::npos ? *path : path->substr(slash + 1)));
  return Outcome::Done;
}

}  // namespace boot

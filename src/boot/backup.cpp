/*
 * Runs the backup step inside RunReported. The folder is refused before the device is touched;
 * then the step waits for the bootloader, reads the image pages into one buffer while the gauge
 * advances, and writes them with the device's version into a new file. The report collects the
 * stage, the path, the digest and the bytes, and its boxes go through ShowError and
 * ShowInformation.
 */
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
  // The ownership check runs only when the folder is not already refused as shared, so the message
  // gives a single reason.
  if (!reason) reason = platform::ForeignFolderRefusal(folder, ::geteuid());
  if (!reason) return std::nullopt;
  return texts::kCannotSaveSettings + *reason + ".";
}

StepReport Backup(StepEnv& env) {
  return RunReported(env, [&env](StepReport& report) {
    if (const std::optional<std::string> refusal = BackupFolderRefusal(env.backupDir)) {
      ShowError(env, report, *refusal);
      return Outcome::Refused;
    }
    dl::TDL_RS& link = env.link;
    if (!CheckDevice(link)) return Outcome::NotStarted;
    const PortSession port(link);
    std::vector<uint8_t> pages;
    const std::unique_ptr<platform::Progress> progress = ShowWaitingProgress(env.ui);

    if (const std::optional<Outcome> end = AwaitDevice(env, report, *progress)) return *end;
    // The version the device reported is kept in the state and written into the file together with
    // the pages.
    env.state.SettingsVersion = report.device->DeviceVersion;

    report.stage = Stage::Read;
    StartGaugePhase(*progress, texts::kReadingSettings, env);
    // A false result ends the step as Cancelled before any page is read.
    if (!HideCancelUnlessPressed(*progress)) return Outcome::Cancelled;
    pages.reserve(kSettingsImageBytes);
    for (uint16_t p = kFirstImagePage; p <= kLastImagePage; ++p) {
      uint8_t page[kPageBytes];
      ReadSettingsPage(link, p, page);
      pages.insert(pages.end(), page, page + kPageBytes);
      // The percentage is taken against the last page number, so the last page gives exactly 100;
      // for example, page 127 of 127 gives 12700 / 127 = 100.
      progress->SetProgress(RoundHalfEven(p * 100u, kLastImagePage));
    }

    // Named after the moment the last page was read; a name already taken gets "_2", "_3", ...,
    // so an earlier backup is never replaced.
    report.stage = Stage::Save;
    const std::string stem = SettingsFileStem(env.now());
    const std::vector<uint8_t> file = BuildSettingsFile(env.state.SettingsVersion, pages);
    const std::optional<std::string> path =
        platform::WriteNewFileWhole(env.backupDir, stem, kSettingsExtension, file);
    if (!path) {
      // errno is saved at once, because building the message text afterwards could change it.
      const int error = errno;
      throw FileError(std::string(texts::kCannotWriteFile) + stem + kSettingsExtension +
                      texts::kIntoFolder + platform::AbsolutePath(env.backupDir) + " (" +
                      platform::ErrorText(error) + ").");
    }
    report.backupWritten = *path;
    report.filePath = *path;
    report.fileDigest = platform::DigestOf(file);
    report.backupBytes = file;
    // The box names only the part after the last slash; a path with no slash is shown whole.
    const size_t slash = path->rfind('/');
    ShowInformation(
        env, report,
        texts::kSettingsSaved + (slash == std::string::npos ? *path : path->substr(slash + 1)));
    return Outcome::Done;
  });
}

}  // namespace boot

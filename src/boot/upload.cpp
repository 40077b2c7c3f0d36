#include "upload.h"

#include <cstring>
#include <exception>

#include "boot_texts.h"
#include "commands.h"
#include "device_check.h"
#include "rom_image.h"
#include "step_parts.h"
#include "user_interface.h"
#include "wait_bootloader.h"

namespace boot {

namespace {

// Writes the image's blocks in order, counting them in the report. Failed once an error has been
// shown; Cancelled when the cancel flag was found set before a block.
Outcome WriteBlocks(StepEnv& env, StepReport& report, const RomImage& image, uint32_t chunkSize,
                    platform::Progress& progress) {
  dl::TDL_RS& link = env.link;
  const size_t blocks = image.BlockCount();
  report.blocksTotal = blocks;
  for (size_t i = 0; i < blocks; ++i) {
    if (progress.Cancelled()) return Outcome::Cancelled;
    const uint8_t* block = image.Block(i);
    for (uint32_t c = 0; c < kBlockBytes / chunkSize; ++c) {
      try {
        LoadBlockChunk(link, static_cast<uint8_t>(c), block + c * chunkSize, chunkSize);
      } catch (const dl::LinkError& e) {
        ShowLinkError(env, report, e);
        return Outcome::Failed;
      }
    }
    // The block buffer keeps its contents, so a failed ProgramBlock is repeated without sending
    // the chunks again.
    for (int attempt = 1;; ++attempt) {
      try {
        ProgramBlock(link, image.BlockAddress(i));
        break;
      } catch (const dl::LinkError& e) {
        if (attempt == kProgramBlockAttempts) {
          ShowLinkError(env, report, e);
          return Outcome::Failed;
        }
      }
      env.clock.SleepMs(kBetweenProgramAttemptsMs);
    }
    report.blocksWritten = i + 1;
    progress.SetProgress(RoundHalfEven((i + 1) * 100, blocks));
  }
  return Outcome::Done;
}

// Page 0's first 20 bytes with the reset marker, written back; then the end of loading, whose
// failures do not matter: the firmware is in place either way.
void MarkSettingsForReset(dl::TDL_RS& link) {
  uint8_t header[kSettingsHeaderBytes];
  ReadSettingsPage(link, 0, header, kSettingsHeaderBytes, kUploadReplyMs);
  std::memcpy(header + 16, kSettingsResetMarker, sizeof kSettingsResetMarker);
  LoadSettingsChunk(link, 0, header, kSettingsHeaderBytes, kUploadReplyMs);
  StoreSettingsRegion(link, 0, kSettingsHeaderBytes, kUploadReplyMs);
  try {
    FinishLoading(link);
  } catch (const std::exception&) {
    // The device may leave the bootloader before its reply is complete.
  }
}

}  // namespace

StepReport Upload(StepEnv& env) {
  return RunReported(env, [&env](StepReport& report) {
    dl::TDL_RS& link = env.link;
    if (!CheckDevice(link)) return Outcome::NotStarted;
    // Declared in this order so that they go in the reverse one on every way out: the file's
    // copy, then the progress window, then the port.
    const PortSession port(link);
    const std::unique_ptr<platform::Progress> progress = ShowWaitingProgress(env.ui);
    std::optional<RomImage> image;

    if (const std::optional<Outcome> end = AwaitDevice(env, report, *progress)) return *end;
    progress->SetLabel("");
    env.messages.ProcessMessages();
    if (progress->Cancelled()) return Outcome::Cancelled;
    report.stage = Stage::ChooseFile;
    std::optional<platform::ChosenFile> file =
        env.files.Choose(platform::FileKind::Firmware, kRomFileMaxBytes);
    if (!file) return Outcome::Cancelled;
    report.filePath = file->path;
    if (!file->refusal.empty()) throw FileError(file->refusal);
    report.fileDigest = file->digest;
    const std::optional<std::string> lengthProblem = RomLengthProblem(file->bytes.size());
    image = ParseRomImage(std::move(file->bytes));
    report.stage = Stage::CheckFile;
    progress->SetLabel(texts::kCheckingVersion);
    if (!image) {
      ShowError(env, report, *lengthProblem);
      return Outcome::Refused;
    }
    const Identification& device = *report.device;
    if (device.DeviceType != image->DeviceType || device.DeviceVersion != image->DeviceVersion) {
      ShowError(env, report, texts::kTypeMismatch);
      return Outcome::Refused;
    }
    const uint32_t chunkSize = ChunkSize(device.DeviceVersion);

    progress->SetLabel(texts::kUploading);
    if (!HideCancelUnlessPressed(*progress)) return Outcome::Cancelled;
    // From here the device's program memory may change.
    report.stage = Stage::Write;
    report.deviceState = DeviceState::FirmwareIncomplete;
    progress->SetDetail(texts::kKeepPowerOn);
    progress->SetProgress(0);
    progress->SetGaugeVisible(true);
    const Outcome written = WriteBlocks(env, report, *image, chunkSize, *progress);
    if (written != Outcome::Done) return written;

    // Every block programmed: the firmware is whole, its loading not yet finished.
    report.stage = Stage::Finish;
    report.deviceState = DeviceState::FirmwareUnfinished;
    try {
      MarkSettingsForReset(link);
      report.deviceState = DeviceState::FirmwareResetPending;
    } catch (const dl::LinkError& e) {
      ShowLinkError(env, report, e);
      return Outcome::Failed;
    } catch (const std::exception& e) {
      ShowError(env, report, e.what());
      return Outcome::Failed;
    }
    ShowInformation(env, report, texts::kUploadDone);
    return Outcome::Done;
  });
}

}  // namespace boot

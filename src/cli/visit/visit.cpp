// A whole service visit on one port, as pic32boot-cli service and the station run it. Step 1 checks
// that the firmware fits the device and saves the device's settings in a new backup; step 2 uploads
// the firmware, only once that backup is on the disk; step 3 writes that very backup back and reads
// it back for a check. With --backup the visit starts at step 2 with an existing backup: a visit
// resumed after a failure; a backup that the service record says was read from another device stops
// it before the upload (--other-device lets it go on). Between the steps the device must keep its
// USB serial number. A visit that stops says which step failed, what state the device is in and the
// command that finishes the visit.

#include "backup.h"
#include "boot_texts.h"
#include "cli_texts.h"
#include "file_io.h"
#include "restore.h"
#include "restore_verify.h"
#include "rom_image.h"
#include "run/device_step.h"
#include "run/exit_status.h"
#include "service_record.h"
#include "settings_file.h"
#include "terminal/report_format.h"
#include "terminal/terminal_question.h"
#include "text_escape.h"
#include "upload.h"
#include "visit/backup_owner.h"
#include "visit/service_texts.h"
#include "visit/service_visit.h"

namespace cli {
namespace {

constexpr int kBackupStep = 1;
constexpr int kUploadStep = 2;
constexpr int kRestoreStep = 3;

const char* StepName(int step) {
  switch (step) {
    case kBackupStep:
      return texts::kVisitBackupName;
    case kUploadStep:
      return texts::kVisitUploadName;
    default:
      return texts::kVisitRestoreName;
  }
}

// By the bytes of the name: a folder named in another encoding than UTF-8 stays that folder.

std::string Absolute(const std::string& path) {
  return platform::AbsolutePath(path);
}

// A word of a shell command, quoted when it holds anything but plain characters.
std::string ShellWord(const std::string& word) {
  static const char kPlain[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789/._-+:@=,";
  if (!word.empty() && word.find_first_not_of(kPlain) == std::string::npos) return word;
  std::string quoted = "'";
  for (const char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// One visit on one port.
class Visit {
 public:
  Visit(CommandContext& context, const VisitOptions& options)
      : context_(context), ui_(context.ui), options_(options) {}

  int Run() {
    firmware_ = Absolute(options_.firmware);
    context_.record.firmwareFile = firmware_;
    context_.result.insert("firmware", platform::JsonText(firmware_));
    if (!CheckFirmware()) return kExitFileRefused;
    // A visit resumed with its backup starts at the upload.
    int step = options_.backup.empty() ? kBackupStep : kUploadStep;
    if (step == kUploadStep) {
      if (!CheckGivenBackup()) return kExitFileRefused;
      owner_.emplace(context_, backup_, backupBytes_, options_.otherDevice);
    }
    int status = RunStep(step);
    while (status == kExitDone && step < kRestoreStep) status = RunStep(++step);
    ui_.SetJsonField("visitStep", QJsonValue());
    context_.result.remove("file");
    if (!backup_.empty()) context_.result.insert("backup", platform::JsonText(backup_));
    if (status == kExitDone) {
      ui_.ShowInformation(last_.Verified() ? texts::kVisitDone : texts::kVisitDoneUnchecked);
      context_.summary = platform::TerminalSafe(backup_);
      if (!context_.options.json) {
        // One line for a script, whatever the name holds.
        std::fprintf(context_.results, "%s\n", platform::TerminalSafe(backup_).c_str());
        std::fflush(context_.results);
      }
      return status;
    }
    context_.result.insert("failedStep", step);
    // The record's reason: the step's last message, else the run's last error.
    context_.record.failedStep = step;
    context_.record.reason = last_.message.empty() ? ui_.LastError() : last_.message;
    if (!context_.record.reason.empty()) {
      context_.result.insert("reason", platform::JsonText(context_.record.reason));
    }
    if (LayoutChanged(step)) return SayLayoutChanged();
    SayStopped(step, status);
    return status;
  }

 private:
  // The firmware file read and checked before the port is touched.
  bool CheckFirmware() {
    std::optional<std::vector<uint8_t>> bytes =
        options_.firmwareBytes ? options_.firmwareBytes
                               : ReadNamedFile(ui_, firmware_, boot::kRomFileMaxBytes);
    if (!bytes) return false;
    // The record's digest from these bytes, also for a visit that stops before the upload. They
    // are the bytes the upload sends: the file is not read again.
    context_.record.firmwareDigest = platform::DigestOf(*bytes);
    if (const std::optional<std::string> problem = boot::RomLengthProblem(bytes->size())) {
      ui_.ShowError(*problem);
      return false;
    }
    rom_ = boot::ParseRomImage(std::move(*bytes));
    return true;
  }

  // --backup: a readable settings file of the firmware's version.
  bool CheckGivenBackup() {
    backup_ = Absolute(options_.backup);
    std::optional<std::vector<uint8_t>> bytes =
        ReadNamedFile(ui_, backup_, boot::kSettingsFileMaxBytes);
    if (!bytes) return false;
    if (!SoundSettingsFile(ui_, backup_, *bytes)) return false;
    const std::optional<boot::SettingsFile> file = boot::ParseSettingsFile(*bytes);
    if (file->DeviceVersion != rom_->DeviceVersion) {
      ui_.ShowError(texts::kVisitBackupVersion + backup_ + texts::kVisitBackupVersionMiddle +
                    Hex(file->DeviceVersion) + texts::kVisitBackupVersionEnd +
                    Hex(rom_->DeviceVersion) + ".");
      return false;
    }
    backupBytes_ = std::move(*bytes);
    return true;
  }

  int RunStep(int step) {
    ui_.SetJsonField("visitStep", step);
    ui_.Say(texts::kVisitStepPrefix + std::to_string(step) + texts::kVisitStepOf + StepName(step));
    if (step == kBackupStep) return BackupStep();
    if (step == kUploadStep) return UploadStep();
    return RestoreStep();
  }

  int BackupStep() {
    const std::string folder =
        Absolute(options_.dir.empty() ? SettingsFolder(context_.place) : options_.dir);
    if (!UsableBackupFolder(ui_, folder)) return kExitFileRefused;
    DeviceStep step;
    step.backupDir = folder;
    step.run = [](boot::StepEnv& env) { return boot::Backup(env); };
    step.acceptDevice = [this](const boot::StepReport& report) { return Fits(report); };
    step.interruptedText = [](const boot::StepReport&) -> std::string {
      return texts::kInterruptedBackup;
    };
    const StepRun run = RunDeviceStep(context_, std::move(step));
    Keep(run.report);
    if (run.status != kExitDone) return run.status;
    // No upload, which resets the device's settings, without the name of their backup.
    if (run.report.backupWritten.empty()) return kExitFailed;
    backup_ = Absolute(run.report.backupWritten);
    backupBytes_ = run.report.backupBytes;
    madeBackup_ = true;
    context_.record.backupWritten = backup_;
    context_.record.backupSha256 = platform::DigestOf(backupBytes_).sha256;
    // The backup's writer flushed the file and its folder before it reported the file written, so
    // the upload that resets the device's settings may follow.
    ui_.Say(texts::kVisitBackupFile + backup_);
    return kExitDone;
  }

  // The firmware read at the start, sent to the visit's device.
  int UploadStep() {
    context_.result.insert("file", platform::JsonText(firmware_));
    DeviceStep step;
    step.file = NamedFile{firmware_, rom_->Bytes};
    step.run = [](boot::StepEnv& env) { return boot::Upload(env); };
    step.acceptDevice = [this](const boot::StepReport& report) {
      return IsVisitDevice(report) && OwnsGivenBackup(report);
    };
    step.interruptedText = UploadInterruptedText;
    return Finished(RunDeviceStep(context_, std::move(step)));
  }

  // The backup written back into the visit's device, and read back for a check.
  int RestoreStep() {
    context_.result.insert("file", platform::JsonText(backup_));
    context_.record.fileRestored = backup_;
    if (madeBackup_) KeepStep1Copy();
    // The upload left the reset marker: at the power-up the restore waits for, the new firmware
    // starts on the factory's settings.
    if (state_ == boot::DeviceState::FirmwareResetPending) {
      state_ = boot::DeviceState::FactorySettings;
    }
    DeviceStep step;
    // The bytes read from the device at step 1 (or from --backup at the start), not the file again:
    // what is on the disk now may have been replaced or deleted meanwhile.
    step.file = NamedFile{backup_, backupBytes_};
    step.run = [](boot::StepEnv& env) {
      boot::StepReport report = boot::Restore(env);
      if (report.Done()) boot::VerifyRestore(env, report);
      return report;
    };
    step.acceptDevice = [this](const boot::StepReport& report) { return IsVisitDevice(report); };
    step.interruptedText = RestoreInterruptedText;
    const int status = Finished(RunDeviceStep(context_, std::move(step)));
    NoteRestoreResult(context_, last_);
    return status;
  }

  // The backup on the disk must still hold the bytes read at step 1. When it does not (replaced
  // or deleted while the firmware went in), that is said and the step-1 bytes are saved again
  // under a new name beside it, so that the settings written back have a file.
  void KeepStep1Copy() {
    const platform::UserFile now = platform::ReadUserFile(backup_, boot::kSettingsFileMaxBytes);
    if (now.Read() && now.bytes == backupBytes_) return;
    ui_.SayError(texts::kVisitBackupChanged + platform::TerminalSafe(backup_) +
                 texts::kVisitBackupChangedEnd);
    // By the bytes of the name (backup_ is absolute): its folder, and its name without ".brev".
    const size_t slash = backup_.rfind('/');
    std::string stem = backup_.substr(slash + 1);
    if (const size_t dot = stem.rfind('.'); dot != std::string::npos && dot > 0) stem.resize(dot);
    const std::optional<std::string> copy =
        platform::WriteNewFileWhole(slash == 0 ? "/" : backup_.substr(0, slash), stem + "_шаг1",
                                    boot::kSettingsExtension, backupBytes_);
    if (copy) {
      ui_.Say(texts::kVisitBackupCopy + platform::TerminalSafe(*copy));
      context_.result.insert("backupCopy", platform::JsonText(*copy));
      backup_ = *copy;
      context_.record.fileRestored = backup_;
    } else {
      ui_.SayError(texts::kVisitBackupCopyFailed + platform::LastErrorText() + ").");
    }
  }

  // Keeps the step's report; a step that refused another device than the visit's failed.
  int Finished(const StepRun& run) {
    Keep(run.report);
    if (otherDevice_ && run.status == kExitFileRefused) return kExitFailed;
    return run.status;
  }

  // The step's report, and what its writes left in the device.
  void Keep(const boot::StepReport& report) {
    last_ = report;
    if (report.deviceState != boot::DeviceState::Untouched) state_ = report.deviceState;
  }

  // At step 1, as soon as the device has answered: the firmware must fit it, and it becomes the
  // visit's device.
  bool Fits(const boot::StepReport& report) {
    const boot::Identification& device = *report.device;
    if (device.DeviceType != rom_->DeviceType || device.DeviceVersion != rom_->DeviceVersion) {
      firmwareRefused_ = true;
      ui_.ShowError(boot::texts::kTypeMismatch);
      ui_.Say(texts::kVisitDeviceIs + std::to_string(device.DeviceType) + texts::kVisitVersionWord +
              Hex(device.DeviceVersion) + texts::kVisitFirmwareIs +
              std::to_string(rom_->DeviceType) + texts::kVisitVersionWord +
              Hex(rom_->DeviceVersion) + ".");
      return false;
    }
    return IsVisitDevice(report);
  }

  // Whether the device that has just answered is the visit's: the first serial number seen on the
  // port is the visit's device's. Unknown serial numbers (a pseudo-terminal, a device without one)
  // let any device pass. With --port auto too: the port is followed to the serial number found at
  // the start, but while that device is away another one may take its old path and answer there.
  bool IsVisitDevice(const boot::StepReport& report) {
    const std::string& serial = report.usbSerial;
    if (serial.empty()) return true;
    if (serial_.empty()) serial_ = serial;
    if (serial == serial_) return true;
    otherDevice_ = true;
    ui_.ShowError(texts::kVisitOtherDevice + platform::TerminalSafe(serial) +
                  texts::kVisitOtherDeviceMiddle + platform::TerminalSafe(serial_) +
                  texts::kVisitOtherDeviceEnd);
    return false;
  }

  // A visit resumed with --backup: before the upload, which resets the device's settings, the
  // backup must be this device's by the service record (or --other-device given). Refused, the
  // device is left untouched.
  bool OwnsGivenBackup(const boot::StepReport& report) {
    if (!owner_ || owner_->Accept(report)) return true;
    backupRefused_ = true;
    return false;
  }

  // Whether step 3 refused the backup because the new firmware's table of settings has another
  // layout version than the backup's: no restore can finish that visit.
  bool LayoutChanged(int step) const {
    return step == kRestoreStep && last_.outcome == boot::Outcome::Refused &&
           last_.deviceFatVersion && last_.fileFatVersion &&
           *last_.deviceFatVersion != *last_.fileFatVersion;
  }

  // The device was changed (new firmware, factory settings) and its backup does not fit it: said
  // as it is, with both layout versions, and no command that could not succeed. Status 1.
  int SayLayoutChanged() {
    const uint16_t device = *last_.deviceFatVersion;
    const uint16_t backup = *last_.fileFatVersion;
    ui_.SayError(texts::kVisitStoppedAt + std::to_string(kRestoreStep) + texts::kVisitStoppedOf +
                 StepName(kRestoreStep) + texts::kVisitStoppedEnd);
    const std::string reason = texts::kVisitLayoutChanged + Hex(device) +
                               texts::kVisitLayoutBackup + platform::TerminalSafe(backup_) +
                               texts::kVisitLayoutBackupIs + Hex(backup) + texts::kVisitLayoutEnd;
    ui_.SayError(reason);
    context_.record.reason = reason;
    context_.result.insert("reason", platform::JsonText(reason));
    state_ = boot::DeviceState::LayoutChanged;
    ui_.SayError(VisitStateText(state_));
    context_.deviceState = state_;
    context_.result.insert("deviceFatVersion", device);
    context_.result.insert("backupFatVersion", backup);
    context_.result.insert("layoutChanged", true);
    return kExitFailed;
  }

  // Which step failed, the device's state, the backup and the command that finishes the visit.
  void SayStopped(int step, int status) {
    ui_.SayError(texts::kVisitStoppedAt + std::to_string(step) + texts::kVisitStoppedOf +
                 StepName(step) + texts::kVisitStoppedEnd);
    ui_.SayError(VisitStateText(state_));
    context_.deviceState = state_;
    if (!backup_.empty()) ui_.SayError(texts::kVisitBackupFile + backup_);
    // Another device's backup: what to do instead has been said with the refusal.
    if (backupRefused_) return;
    // A firmware that does not fit the device is no visit to finish.
    if (firmwareRefused_ || (step == kUploadStep && status == kExitFileRefused)) {
      ui_.SayError(texts::kVisitOtherFirmware);
      return;
    }
    // A visit run again writes its backup where the user asked for this one.
    const std::string dir =
        options_.dir.empty() ? std::string() : " --dir " + ShellWord(Absolute(options_.dir));
    const std::string command =
        CommandStart() +
        (backup_.empty() ? " service " + ShellWord(firmware_) + dir
         : step == kUploadStep
             ? " service " + ShellWord(firmware_) + " --backup " + ShellWord(backup_)
             : " restore " + ShellWord(backup_) + " --verify") +
        (options_.yes ? " --yes" : "");
    ui_.SayError(backup_.empty() ? texts::kVisitRepeatWith : texts::kVisitFinishWith);
    ui_.SayError(command);
    context_.result.insert("finishCommand", platform::JsonText(command));
  }

  // "pic32boot-cli --port 3", with the record named when the visit names one.
  std::string CommandStart() const {
    const PortArgument& port = *context_.port;
    std::string text = "pic32boot-cli --port " + (context_.followed ? std::string("auto")
                                                  : port.number     ? std::to_string(port.number)
                                                                    : ShellWord(port.path));
    if (!context_.options.recordFile.empty()) {
      text += " --record " + ShellWord(Absolute(context_.options.recordFile));
    }
    return text;
  }

  CommandContext& context_;
  TerminalUi& ui_;
  const VisitOptions& options_;
  std::string firmware_;
  std::optional<boot::RomImage> rom_;
  std::string backup_;
  std::vector<uint8_t> backupBytes_;
  bool madeBackup_ = false;  // the backup is step 1's own
  // The report of the last step run, and what the steps so far have left in the device.
  boot::StepReport last_;
  boot::DeviceState state_ = boot::DeviceState::Untouched;
  std::string serial_;
  bool firmwareRefused_ = false;
  bool otherDevice_ = false;
  // --backup looked up in the service record, and whether the device refused it.
  std::optional<BackupOwnerCheck> owner_;
  bool backupRefused_ = false;
};

}  // namespace

const char* VisitStateText(boot::DeviceState state) {
  switch (state) {
    case boot::DeviceState::Untouched:
      return texts::kVisitStateUntouched;
    case boot::DeviceState::FirmwareIncomplete:
    case boot::DeviceState::FirmwareUnfinished:
      return boot::texts::kStateFirmwareIncomplete;
    case boot::DeviceState::FactorySettings:
      return texts::kVisitStateFactorySettings;
    case boot::DeviceState::SettingsIncomplete:
    case boot::DeviceState::SettingsUnverified:
    case boot::DeviceState::SettingsDiffer:
      return texts::kVisitStateSettingsIncomplete;
    case boot::DeviceState::LayoutChanged:
      return texts::kVisitLayoutState;
    case boot::DeviceState::FirmwareResetPending:
    case boot::DeviceState::Serviced:
      break;
  }
  return "";
}

int RunServiceVisit(CommandContext& context, const VisitOptions& options) {
  return Visit(context, options).Run();
}

}  // namespace cli

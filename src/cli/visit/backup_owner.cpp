/*
 * Decides, once the device has answered, whether a backup may be written into it. The constructor
 * looks the backup's SHA-256 digest up in the run's record, and Accept judges the device's USB
 * serial against that entry. Only another device's backup without --other-device stops the step;
 * every other case goes on, some with a line saying what could not be checked.
 */
#include "visit/backup_owner.h"

#include "cli_texts.h"
#include "digest.h"
#include "run/run_record.h"
#include "text_escape.h"

namespace cli {

BackupOwnerCheck::BackupOwnerCheck(CommandContext& context, std::string path,
                                   const std::vector<uint8_t>& bytes, bool otherDevice)
    : context_(context),
      path_(std::move(path)),
      origin_(RecordPath(context.place, context.options), platform::DigestOf(bytes).sha256),
      otherDevice_(otherDevice) {}

bool BackupOwnerCheck::Accept(const boot::StepReport& report) const {
  TerminalUi& ui = context_.ui;
  switch (origin_.Judge(report.usbSerial)) {
    case platform::BackupOwner::Same:
      return true;
    case platform::BackupOwner::Other: {
      const std::string whose =
          platform::OtherDeviceText(path_, origin_.Serials(), report.usbSerial);
      if (!otherDevice_) {
        ui.ShowError(whose + texts::kBackupOfOtherDeviceRefused);
        return false;
      }
      // With --other-device, the write goes ahead, and both the run record and the result mark it.
      ui.Say(whose + texts::kBackupOfOtherDeviceWritten);
      context_.record.otherDevice = true;
      context_.result.insert("otherDevice", true);
      return true;
    }
    case platform::BackupOwner::NotInRecord:
      ui.Say(texts::kBackupNotInRecord);
      return true;
    case platform::BackupOwner::RecordUnreadable:
      // Two lines: why the record was refused, then the note that the backup is written unchecked.
      ui.Say(origin_.RecordRefusal());
      ui.Say(texts::kBackupRecordUnreadable);
      return true;
    case platform::BackupOwner::NoBackupSerial:
      ui.Say(texts::kBackupSerialNotRecorded);
      return true;
    case platform::BackupOwner::NoDeviceSerial:
      ui.Say(texts::kDeviceSerialUnknown);
      return true;
  }
  // A value that the switch does not list goes on as well.
  return true;
}

}  // namespace cli

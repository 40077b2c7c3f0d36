/*
 * Decides, before step 3 writes a backup, whether the device that answered may take it. The file's
 * digest is looked up in the record, and only a verdict of another device leads to a Yes/No box
 * that names the file and both serial numbers.
 */
#include "backup_owner_question.h"

#include "app_texts.h"
#include "backup_origin.h"

namespace app {

BackupOwnerAnswer AskBackupOwner(platform::UserInterface& ui, const std::string& recordPath,
                                 const boot::StepReport& report) {
  BackupOwnerAnswer answer;
  // Without a file digest the record cannot place the file, so the default answer is returned:
  // write, and nothing is asked.
  if (!report.fileDigest) return answer;
  const platform::BackupOrigin origin(recordPath, report.fileDigest->sha256);
  if (origin.Judge(report.usbSerial) != platform::BackupOwner::Other) return answer;
  // The file's name, as the backup's box names it.
  const size_t slash = report.filePath.rfind('/');
  // "/home/u/a.brev" gives "a.brev"; a path with no slash is used whole.
  const std::string name =
      slash == std::string::npos ? report.filePath : report.filePath.substr(slash + 1);
  const std::string whose = platform::OtherDeviceText(name, origin.Serials(), report.usbSerial);
  if (platform::ConfirmBox(ui, whose + texts::kWriteOtherDevicesBackup) == platform::kAnswerYes) {
    answer.otherDevice = true;
  } else {
    // On No the step stops, and the sentence that was asked, without the question, is kept for the
    // record's reason.
    answer.write = false;
    answer.declined = whose;
  }
  return answer;
}

}  // namespace app

#pragma once
// Step 3 in the window: whether the chosen backup may be written into the device that answered.
// The service record says which device each backup was read from; another device's backup is
// written only when the user answers Yes to a question that names both serial numbers. A backup
// the record cannot place (not in it, no serial number on either side, no readable record) is
// written without a word: a box for it would stop the technician at every restore of an older
// backup, and the window has no line for a passing note.

#include <string>

#include "step_report.h"
#include "user_interface.h"

namespace app {

struct BackupOwnerAnswer {
  bool write = true;         // the step goes on
  bool otherDevice = false;  // another device's backup, and the user answered Yes
  // Answered No: what was asked, without the question, for the record's reason.
  std::string declined;
};

// Looks the restore's file (the report's filePath and fileDigest) up in the record at
// `recordPath` and asks `ui` when it was read from another device than the report's.
BackupOwnerAnswer AskBackupOwner(platform::UserInterface& ui, const std::string& recordPath,
                                 const boot::StepReport& report);

}  // namespace app

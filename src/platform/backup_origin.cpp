/*
 * Decides whose a settings backup is from the service record. The constructor reads the record
 * once, notes whether any line names the backup's SHA-256 and gathers the USB serials those lines
 * name. Judge then compares one device's serial with them without reading the record again.
 * OtherDeviceText builds the message shown when Judge answers Other.
 */
#include "backup_origin.h"

#include <QJsonObject>
#include <algorithm>

#include "service_record.h"
#include "text_escape.h"

namespace platform {

BackupOrigin::BackupOrigin(const std::string& recordPath, const std::string& sha256) {
  // With no record or no digest, found_ stays false and refusal_ empty, so Judge answers
  // NotInRecord.
  if (recordPath.empty() || sha256.empty()) return;
  const std::optional<RecordContents> record = ReadRecord(recordPath, &refusal_);
  if (!record) return;
  // Both sides are lower-cased, so upper- and lower-case hex digests match.
  const QString wanted = QString::fromStdString(sha256).toLower();
  for (const QJsonObject& line : record->lines) {
    if (line.value("backupSha256").toString().toLower() != wanted) continue;
    found_ = true;
    const std::string serial = line.value("usbSerial").toString().toStdString();
    // A line with an empty usbSerial still marks the backup found but adds no serial. A repeated
    // serial is kept once, at its first place.
    if (!serial.empty() && std::find(serials_.begin(), serials_.end(), serial) == serials_.end()) {
      serials_.push_back(serial);
    }
  }
}

BackupOwner BackupOrigin::Judge(const std::string& deviceSerial) const {
  // The checks run in order, so an unreadable record wins over everything else.
  if (!refusal_.empty()) return BackupOwner::RecordUnreadable;
  if (!found_) return BackupOwner::NotInRecord;
  if (deviceSerial.empty()) return BackupOwner::NoDeviceSerial;
  // The record keeps a serial number as JsonText has it: one that is not UTF-8 in its escaped form.
  const std::string device = JsonText(deviceSerial).toStdString();
  if (std::find(serials_.begin(), serials_.end(), device) != serials_.end()) {
    return BackupOwner::Same;
  }
  // For example, serials {"A"} and device "B" give Other. A backup found with no serial gives
  // NoBackupSerial.
  return serials_.empty() ? BackupOwner::NoBackupSerial : BackupOwner::Other;
}

std::string OtherDeviceText(const std::string& file, const std::vector<std::string>& madeFrom,
                            const std::string& device) {
  std::string serials;
  for (const std::string& serial : madeFrom) {
    if (!serials.empty()) serials += ", ";
    serials += TerminalSafe(serial);
  }
  // One serial takes the singular wording, two or more the plural.
  return "Резервная копия " + TerminalSafe(file) + " сделана с другого МК (" +
         (madeFrom.size() == 1 ? "серийный номер " : "серийные номера ") + serials +
         "), а подключён МК с серийным номером " + TerminalSafe(device) + ".";
}

}  // namespace platform

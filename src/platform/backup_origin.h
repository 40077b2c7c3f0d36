#pragma once
// Whose a settings backup is, by the service record: every line that wrote a backup names its
// SHA-256 (backupSha256) and the USB serial number of the device it was read from (usbSerial), so
// that a backup can be told to be another device's before it is written into this one. Backups
// are named by the minute only; their names tell nothing of the device.

#include <string>
#include <vector>

namespace platform {

// What the record says of a backup against the device it is about to be written into.
enum class BackupOwner {
  Same,              // made from this device (by its serial number)
  Other,             // made from another device: the record names no other serial number
  NotInRecord,       // no line wrote a backup with these bytes, or there is no record yet
  RecordUnreadable,  // the record exists but cannot be read
  NoBackupSerial,    // the lines that wrote it name no serial number
  NoDeviceSerial,    // the device's port has no USB serial number
};

class BackupOrigin {
 public:
  // Reads the record at `recordPath` (empty: there is none) for the lines that wrote a backup
  // with SHA-256 `sha256`: once, before any device is asked for anything.
  BackupOrigin(const std::string& recordPath, const std::string& sha256);

  // Whose the backup is for the device with USB serial number `deviceSerial` (empty: unknown).
  // Bytes read from several devices (identical settings) belong to each of them; a device other
  // than all that the record names is Other, even when some line names none.
  BackupOwner Judge(const std::string& deviceSerial) const;

  // The serial numbers of the devices it was made from, as the record has them, oldest first,
  // each once.
  const std::vector<std::string>& Serials() const { return serials_; }
  // Why the record could not be read (RecordUnreadable); empty otherwise.
  const std::string& RecordRefusal() const { return refusal_; }

 private:
  bool found_ = false;
  std::vector<std::string> serials_;
  std::string refusal_;
};

// "Резервная копия FILE сделана с другого МК (серийный номер A), а подключён МК с серийным
// номером B.": the file's name and the serial numbers escaped with TerminalSafe.
std::string OtherDeviceText(const std::string& file, const std::vector<std::string>& madeFrom,
                            const std::string& device);

}  // namespace platform

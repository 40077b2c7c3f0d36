#pragma once
// The service record: one JSON line for every command that talked to a device, in the window and
// on the command line, appended to one file (service-record.jsonl in the per-user data folder)
// that several programs and threads write at once. Each line is appended whole with one write(2)
// on a descriptor opened with O_APPEND and then flushed to the disk, so lines of different writers
// never mix and a crash never damages the lines already there. Reading skips damaged lines (a
// line cut short by a full disk or a crash) and counts them.

#include <QDateTime>
#include <QJsonObject>
#include <optional>
#include <string>
#include <vector>

#include "device_facts.h"
#include "digest.h"

namespace platform {

inline constexpr char kServiceRecordName[] = "service-record.jsonl";
// The programs as a record names them: the window (whose name its ini file and its per-user folder
// carry too) and the command line (its name in its messages and its --version as well).
inline constexpr char kWindowProgramName[] = "pic32boot";
inline constexpr char kCliProgramName[] = "pic32boot-cli";

// The warning of a line that could not be written; the record's path and the reason follow.
inline constexpr char kRecordNotWritten[] = "Внимание: запись в журнал обслуживания не сделана: ";

// The version of the programs, as the record names it.
std::string ProgramVersion();

// With the facts a step learns (DeviceFacts): the port's path and USB serial number, the device's
// identification, and whether the settings written read back as written.
struct ServiceRecordEntry : DeviceFacts {
  QDateTime time;  // when the command started
  std::string program;
  std::string version;
  int portNumber = 0;  // 1 to 32; 0 when the port has no number
  std::string command;
  std::string firmwareFile;  // name, size and SHA-256 of this file go into the line
  // The size and SHA-256 of the bytes the command sent, when it knows them; else the file's are
  // taken when the line is made.
  std::optional<Digest> firmwareDigest;
  std::string backupWritten;
  // The SHA-256 of the bytes written into that backup: what a later restore finds it by.
  std::string backupSha256;
  std::string fileRestored;
  // The file restored was made from another device than this one, and written all the same
  // (--other-device, or Yes to the window's question).
  bool otherDevice = false;
  std::string outcome;
  int exitStatus = 0;
  // Why a run that did not succeed ended: the step of a service visit that failed (1 to 3; 0 for
  // a command that is a single step), and the reason the user was shown for it.
  int failedStep = 0;
  std::string reason;
  double seconds = 0;
  std::string traceFile;
};

// The line's object. The firmware file is read for its size and SHA-256 now; a file that cannot
// be read is recorded with its name only.
QJsonObject RecordObject(const ServiceRecordEntry& entry);

// Appends `object` to `path` as one line, creating the file. False (errno set) when the line was
// not written whole and flushed.
bool AppendRecordLine(const std::string& path, const QJsonObject& object);

// The warning for a line AppendRecordLine did not write to `path`, from its errno `error`:
// "Внимание: запись в журнал обслуживания не сделана: PATH (REASON)."
std::string RecordNotWrittenText(const std::string& path, int error);

struct RecordContents {
  std::vector<QJsonObject> lines;  // in file order, oldest first
  int damaged = 0;                 // lines that are no JSON object
};

// The lines of a record file. A line cut short by a crash may have the next line glued to it: the
// whole object at the end of such a line is still taken. Nothing when the file cannot be read:
// `refusal` (when given) then says why, and is empty when there is no record file yet. A record
// is a regular file of at most kRecordMaxBytes (some hundred thousand lines).
inline constexpr uint64_t kRecordMaxBytes = 256u << 20;
std::optional<RecordContents> ReadRecord(const std::string& path, std::string* refusal = nullptr);

}  // namespace platform

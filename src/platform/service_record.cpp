#include "service_record.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QJsonDocument>
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "file_io.h"
#include "text_escape.h"
#include "unique_fd.h"

namespace platform {
namespace {

// The longest file read again for its size and SHA-256: the loaders' images (at most 24 MiB and a
// bit). The upload, in the window and the command line, hands on the digest of the bytes it sent.
constexpr uint64_t kLargestHashedFileBytes = uint64_t{32} << 20;

QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

// A name from outside (a path, a serial number) keeps every byte: JsonText escapes one that is not
// UTF-8 instead of putting U+FFFD in its place.

void InsertIfSet(QJsonObject& object, const char* key, const std::string& value) {
  if (!value.empty()) object.insert(QLatin1String(key), JsonText(value));
}

// The JSON object at the end of a damaged line, when there is one: the writer that came after a
// cut line appended its own whole line to it. Only its last kLongestLineBytes can hold that line,
// and a few starts are tried without copying, so a long damaged line costs little.
constexpr qsizetype kLongestLineBytes = 64 * 1024;
constexpr int kMostStartsTried = 64;

std::optional<QJsonObject> TrailingObject(const QByteArray& line) {
  int tries = 0;
  const qsizetype first = std::max<qsizetype>(1, line.size() - kLongestLineBytes);
  for (qsizetype at = line.indexOf('{', first); at > 0 && tries < kMostStartsTried;
       at = line.indexOf('{', at + 1), ++tries) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(
        QByteArray::fromRawData(line.constData() + at, line.size() - at), &error);
    if (error.error == QJsonParseError::NoError && document.isObject()) return document.object();
  }
  return std::nullopt;
}

}  // namespace

std::string ProgramVersion() {
  return PIC32BOOT_VERSION;
}

QJsonObject RecordObject(const ServiceRecordEntry& entry) {
  // Local time with its offset from UTC, so that records of machines in other zones compare.
  const QDateTime time = entry.time.toOffsetFromUtc(entry.time.offsetFromUtc());
  QJsonObject object{{"time", time.toString(Qt::ISODate)},
                     {"program", Q(entry.program)},
                     {"version", Q(entry.version)},
                     {"command", Q(entry.command)},
                     {"outcome", Q(entry.outcome)},
                     {"status", entry.exitStatus},
                     {"seconds", qRound(entry.seconds * 1000) / 1000.0}};
  if (entry.portNumber > 0) object.insert("port", entry.portNumber);
  InsertIfSet(object, "portPath", entry.portPath);
  InsertIfSet(object, "usbSerial", entry.usbSerial);
  if (entry.deviceType) object.insert("deviceType", *entry.deviceType);
  if (entry.deviceVersion) object.insert("deviceVersion", *entry.deviceVersion);
  if (!entry.firmwareFile.empty()) {
    object.insert("firmware", JsonText(AbsolutePath(entry.firmwareFile)));
    std::optional<Digest> digest = entry.firmwareDigest;
    if (!digest) {
      // Read as every file the user names is: never waiting on a FIFO, only a regular file of
      // bounded length. A file that is refused is recorded by its name alone.
      const UserFile file = ReadUserFile(entry.firmwareFile, kLargestHashedFileBytes);
      if (file.Read()) digest = DigestOf(file.bytes);
    }
    if (digest) {
      object.insert("firmwareSize", static_cast<qint64>(digest->size));
      object.insert("firmwareSha256", QString::fromStdString(digest->sha256));
    }
  }
  InsertIfSet(object, "backup", entry.backupWritten);
  InsertIfSet(object, "backupSha256", entry.backupSha256);
  InsertIfSet(object, "restored", entry.fileRestored);
  if (entry.otherDevice) object.insert("otherDevice", true);
  if (entry.failedStep > 0) object.insert("failedStep", entry.failedStep);
  InsertIfSet(object, "reason", entry.reason);
  InsertIfSet(object, "linkError", entry.linkError);
  if (entry.verified) object.insert("verified", *entry.verified);
  InsertIfSet(object, "traceFile", entry.traceFile);
  return object;
}

std::string RecordNotWrittenText(const std::string& path, int error) {
  std::string reason;
  if (error == ENXIO || error == EINVAL) {
    reason = "это не обычный файл";  // a FIFO nobody reads, a device, a socket
  } else if (error == ELOOP) {
    reason = "это символическая ссылка";
  } else {
    reason = std::strerror(error);
  }
  return kRecordNotWritten + path + " (" + reason + ").";
}

bool AppendRecordLine(const std::string& path, const QJsonObject& object) {
  const QByteArray line = QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
  // Never waits on a FIFO, never writes into a device or through a symbolic link put there.
  const int fd =
      ::open(path.c_str(),
             O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY, 0666);
  if (fd < 0) return false;
  const Fd closer(fd);
  struct stat info {};
  if (::fstat(fd, &info) != 0) return false;
  if (!S_ISREG(info.st_mode)) {
    errno = EINVAL;
    return false;
  }
  // One write: with O_APPEND the line lands whole at the end of the file, after every line that
  // another writer appended before it. A retry after a short write could land behind another
  // writer's line, so a short write is a failure.
  ssize_t written;
  do {
    written = ::write(fd, line.constData(), static_cast<size_t>(line.size()));
  } while (written < 0 && errno == EINTR);
  if (written < 0) return false;
  if (written != line.size()) {
    errno = ENOSPC;
    return false;
  }
  return ::fsync(fd) == 0;
}

std::optional<RecordContents> ReadRecord(const std::string& path, std::string* refusal) {
  const UserFile file = ReadUserFile(path, kRecordMaxBytes);
  if (!file.Read()) {
    if (refusal) *refusal = file.missing ? std::string() : CannotReadText(path, file);
    return std::nullopt;
  }
  RecordContents contents;
  const QByteArray all(reinterpret_cast<const char*>(file.bytes.data()),
                       static_cast<qsizetype>(file.bytes.size()));
  for (const QByteArray& line : all.split('\n')) {
    if (line.trimmed().isEmpty()) continue;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(line, &error);
    if (error.error == QJsonParseError::NoError && document.isObject()) {
      contents.lines.push_back(document.object());
      continue;
    }
    ++contents.damaged;
    if (const std::optional<QJsonObject> tail = TrailingObject(line)) {
      contents.lines.push_back(*tail);
    }
  }
  return contents;
}

}  // namespace platform

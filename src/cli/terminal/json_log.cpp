/*
 * Builds and writes each line of the JSON log: Emit adds the log's port and the fields kept by
 * SetField to an object from Event, writes it as one compact line and flushes it, under one mutex
 * shared by every JsonLog so that lines from different threads never mix.
 */
#include "terminal/json_log.h"

#include <QJsonDocument>
#include <mutex>

namespace cli {
namespace {

std::mutex& OutputLock() {
  static std::mutex lock;
  return lock;
}

}  // namespace

void JsonLog::Emit(QJsonObject object) const {
  if (!out_) return;
  if (!port_.empty()) object.insert(QStringLiteral("port"), QString::fromStdString(port_));
  // insert replaces a key already present, so a kept field overrides the object's own value of
  // that name, "port" included.
  for (auto it = fields_.begin(); it != fields_.end(); ++it) object.insert(it.key(), it.value());
  const QByteArray line = QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
  const std::lock_guard<std::mutex> hold(OutputLock());
  std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), out_);
  std::fflush(out_);
}

void JsonLog::SetField(const QString& key, const QJsonValue& value) {
  if (value.isNull()) {
    fields_.remove(key);
  } else {
    fields_.insert(key, value);
  }
}

QJsonObject Event(const char* event, const QJsonObject& fields) {
  QJsonObject object = fields;
  // Inserted last, so it replaces any "event" pair in `fields`.
  object.insert(QStringLiteral("event"), QString::fromLatin1(event));
  return object;
}

}  // namespace cli

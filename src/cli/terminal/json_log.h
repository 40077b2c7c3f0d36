#pragma once
// --json: one JSON object per line on standard output, for a production line to log and parse
// every run: {"event":"start",...}, "step", "progress", "message", "question", "result" and, in
// gang mode, "summary". In gang mode every line of a port carries "port". Lines of several
// threads never mix: each is written whole under one lock.

#include <QJsonObject>
#include <cstdio>
#include <string>

namespace cli {

class JsonLog {
 public:
  // A log that writes nothing.
  JsonLog() = default;
  JsonLog(std::FILE* out, std::string port) : out_(out), port_(std::move(port)) {}

  bool Enabled() const { return out_ != nullptr; }
  // Writes `object` as one line, with "port" added when the log has one.
  void Emit(QJsonObject object) const;
  // A field added to every line from now on (the step of a service visit); a null value removes it.
  void SetField(const QString& key, const QJsonValue& value);

 private:
  std::FILE* out_ = nullptr;
  std::string port_;
  QJsonObject fields_;
};

// {"event": event} with the pairs of `fields` added.
QJsonObject Event(const char* event, const QJsonObject& fields = {});

}  // namespace cli

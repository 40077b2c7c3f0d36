// pic32boot-cli history [--device SERIAL] [--since DATE]: the service record as a table (time,
// port, device, command, firmware, backup, result), newest last. Damaged lines are skipped and
// counted. With --json the lines themselves go into the result. Opens no port.

#include <CLI/CLI.hpp>
#include <QFileInfo>
#include <QJsonArray>
#include <algorithm>
#include <cerrno>

#include "exit_status.h"
#include "file_io.h"
#include "gang.h"
#include "report_format.h"
#include "run_record.h"
#include "safe_text.h"

namespace cli {
namespace {

constexpr char kDamagedLines[] = "Пропущено повреждённых строк журнала: ";

std::string Field(const QJsonObject& line, const char* key) {
  return line.value(QLatin1String(key)).toString().toStdString();
}

std::string FileName(const std::string& path) {
  return QFileInfo(QString::fromStdString(path)).fileName().toStdString();
}

QDateTime TimeOf(const QJsonObject& line) {
  return QDateTime::fromString(line.value("time").toString(), Qt::ISODate);
}

// "COM3 /dev/ttyACM2", or the path alone for a port without a number.
std::string PortCell(const QJsonObject& line) {
  const int number = line.value("port").toInt();
  const std::string path = Field(line, "portPath");
  if (number <= 0) return path;
  return "COM" + std::to_string(number) + (path.empty() ? "" : " " + path);
}

// The USB serial number, then the type and version the device reported.
std::string DeviceCell(const QJsonObject& line) {
  std::string cell = Field(line, "usbSerial");
  if (line.contains("deviceType")) {
    cell += (cell.empty() ? "" : " ") + std::to_string(line.value("deviceType").toInt()) + "/" +
            Hex(static_cast<uint32_t>(line.value("deviceVersion").toInt()));
  }
  return cell;
}

// The exit status and its word; "?" for a line that has none, never taken for a success.
std::string StatusCell(const QJsonObject& line) {
  const QJsonValue status = line.value("status");
  if (!status.isDouble()) return "?";
  return std::to_string(status.toInt()) + " " + ResultWord(status.toInt());
}

// The backup written, or "← file" for a file written back into the device.
std::string BackupCell(const QJsonObject& line) {
  const std::string written = FileName(Field(line, "backup"));
  const std::string restored = FileName(Field(line, "restored"));
  if (restored.empty() || restored == written) return written;
  return written.empty() ? "← " + restored : written + " ← " + restored;
}

// DATE as "2026-12-17" (from the start of that day) or a date and time in ISO 8601.
QDateTime ParseSince(const std::string& text) {
  const QString q = QString::fromStdString(text);
  // A date alone is ten characters; QDate would read the date part of a date and time too.
  if (q.size() == 10) return QDate::fromString(q, Qt::ISODate).startOfDay();
  return QDateTime::fromString(q, Qt::ISODate);
}

class HistoryCommand : public Command {
 public:
  CLI::App* Define(CLI::App& parent) override {
    CLI::App* sub = parent.add_subcommand(
        "history",
        "Show the service record (--record FILE, default service-record.jsonl in "
        "~/.local/share/pic32boot): every command that talked to a device, newest last. Opens "
        "no port.");
    sub->add_option("--device", device_, "only the device with this USB serial number")
        ->type_name("SERIAL");
    sub->add_option("--since", since_, "only from this date (2026-12-17) or time (ISO 8601) on")
        ->type_name("DATE");
    return sub;
  }
  bool NeedsPort() const override { return false; }

  void CheckUsage() const override {
    if (!since_.empty() && !ParseSince(since_).isValid()) {
      throw UsageError("--since takes a date such as 2026-12-17 or 2026-12-17T09:30, not \"" +
                       since_ + "\"");
    }
  }

  int Run(CommandContext& context) const override {
    const std::string path = RecordPath(context.place, context.options);
    context.result.insert("record", QString::fromStdString(path));
    std::string refusal;
    std::optional<platform::RecordContents> contents = platform::ReadRecord(path, &refusal);
    // No record yet: nothing has been done with a device.
    if (!contents && refusal.empty()) contents.emplace();
    if (!contents) {
      context.ui.ShowError(refusal);
      return kExitFileRefused;
    }
    const QDateTime since = since_.empty() ? QDateTime() : ParseSince(since_);
    // Each line's time parsed once, for the filter and the sort alike.
    std::vector<std::pair<QDateTime, QJsonObject>> lines;
    for (const QJsonObject& line : contents->lines) {
      if (!device_.empty() && Field(line, "usbSerial") != device_) continue;
      QDateTime time = TimeOf(line);
      if (since.isValid() && time < since) continue;
      lines.emplace_back(std::move(time), line);
    }
    std::stable_sort(lines.begin(), lines.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    if (contents->damaged > 0) context.ui.Say(kDamagedLines + std::to_string(contents->damaged));
    context.result.insert("damaged", contents->damaged);
    context.summary = std::to_string(lines.size());
    if (context.options.json) {
      QJsonArray array;
      for (const auto& line : lines) array.append(line.second);
      context.result.insert("lines", array);
      return kExitDone;
    }
    std::vector<std::vector<std::string>> cells{
        {"Время", "Порт", "МК", "Команда", "Прошивка", "Резервная копия", "Результат"}};
    for (const auto& [time, line] : lines) {
      std::vector<std::string> row{time.toString("yyyy-MM-dd HH:mm:ss").toStdString(),
                                   PortCell(line),
                                   DeviceCell(line),
                                   Field(line, "command"),
                                   FileName(Field(line, "firmware")),
                                   BackupCell(line),
                                   StatusCell(line)};
      // A record is a file anyone with the user's rights may have written, and its serial
      // numbers came from devices: nothing of it reaches the terminal unescaped.
      for (std::string& cell : row) cell = platform::SafeText(cell);
      cells.push_back(std::move(row));
    }
    PrintTable(context.results, cells);
    return kExitDone;
  }

 private:
  std::string device_;
  std::string since_;
};

}  // namespace

std::unique_ptr<Command> MakeHistoryCommand() {
  return std::make_unique<HistoryCommand>();
}

}  // namespace cli

// pic32boot-cli history [--device SERIAL] [--since DATE] [--summary [--by KEY]]: the service
// record as a table (time, port, serial number, device, command, firmware, backup, result, reason),
// newest last, or with --summary the counts of runs done, failed and interrupted and the share
// done, for the whole record or per day, firmware, port or device. Damaged lines are skipped and
// counted. On a terminal too narrow for the table, the file names and the reason go on lines of
// their own under each row. With --json the lines (or the counts) go into the result. Opens no
// port.

#include <sys/ioctl.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <QFileInfo>
#include <QJsonArray>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <map>

#include "cli_texts.h"
#include "commands/command_set.h"
#include "file_io.h"
#include "port_table.h"
#include "run/exit_status.h"
#include "run/gang.h"
#include "run/run_record.h"
#include "terminal/console.h"
#include "terminal/report_format.h"
#include "terminal/text_layout.h"
#include "text_escape.h"
#include "visit/service_texts.h"

namespace cli {
namespace {

constexpr size_t kDefaultColumns = 80;
constexpr char kDamagedLines[] = "Пропущено повреждённых строк журнала: ";
constexpr char kCannotReadRecord[] =
    "Не могу прочитать журнал обслуживания ~/.local/share/pic32boot/service-record.jsonl";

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
  return platform::PortName(number) + (path.empty() ? "" : " " + path);
}

// The type and version the device reported.
std::string DeviceCell(const QJsonObject& line) {
  if (!line.contains("deviceType")) return {};
  return std::to_string(line.value("deviceType").toInt()) + "/" +
         Hex(static_cast<uint32_t>(line.value("deviceVersion").toInt()));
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

// The widest cell of the table: the terminal's width when the table goes to a terminal, else
// $COLUMNS or 80. A record is a file anyone with the user's rights may have written: a line of
// 100 MB would otherwise pad every row of the table to its width. (--json gives the lines whole.)
size_t CellColumns(std::FILE* out) {
  winsize size{};
  if (::isatty(::fileno(out)) != 0 && ::ioctl(::fileno(out), TIOCGWINSZ, &size) == 0 &&
      size.ws_col > 0) {
    return size.ws_col;
  }
  if (const char* columns = std::getenv("COLUMNS")) {
    const long n = std::strtol(columns, nullptr, 10);
    if (n > 0 && n < 100000) return static_cast<size_t>(n);
  }
  return kDefaultColumns;
}

// Why the run failed: the reason shown, after the step of a visit that failed ("Шаг 2 из 3: ...").
std::string ReasonCell(const QJsonObject& line) {
  const std::string reason = Field(line, "reason");
  const int step = line.value("failedStep").toInt();
  if (step <= 0) return reason;
  const std::string prefix = texts::kVisitStepPrefix + std::to_string(step) + texts::kVisitStepOf;
  // Without a reason the step alone, without the colon that would introduce it.
  return reason.empty() ? prefix.substr(0, prefix.find(':')) : prefix + reason;
}

// The columns of the table; on a narrow terminal the last three go under each row.
const std::vector<std::string> kHeadings{
    "Время",     "Порт",     "Серийный номер",  "МК",     "Команда",
    "Результат", "Прошивка", "Резервная копия", "Причина"};
constexpr size_t kRowColumns = 6;
// How narrow the row's columns may wrap on a narrow terminal: the date over the time, a path
// broken, the heading's two words one over the other; the device and the command never wrap.
const std::vector<int> kRowFloors{10, 8, 8, 0, 0, 9};

// The record as a table. On a terminal narrower than the table, the row keeps the time, port,
// serial number, device, command and result (wrapped within their columns when needed), and the
// firmware, backup and reason follow under it, each on lines of its own.
void PrintRecordTable(std::FILE* out, const std::vector<std::vector<std::string>>& rows,
                      int width) {
  std::vector<std::vector<std::string>> cells{kHeadings};
  cells.insert(cells.end(), rows.begin(), rows.end());
  std::vector<std::vector<std::string>> lines = FitTable(cells, {}, 0);
  int widest = 0;
  for (const std::vector<std::string>& row : lines) {
    widest = std::max(widest, static_cast<int>(QString::fromStdString(row.front()).size()));
  }
  if (width > 0 && widest > width) {
    std::vector<std::vector<std::string>> rowCells;
    for (const std::vector<std::string>& row : cells) {
      rowCells.emplace_back(row.begin(), row.begin() + kRowColumns);
    }
    lines = FitTable(rowCells, kRowFloors, width);
    for (size_t r = 1; r < cells.size(); ++r) {
      for (size_t c = kRowColumns; c < kHeadings.size(); ++c) {
        if (cells[r][c].empty()) continue;
        for (const std::string& line : WrapText(kHeadings[c] + ": " + cells[r][c], width - 2, 2)) {
          lines[r].push_back("  " + line);
        }
      }
    }
  }
  std::string text;
  for (const std::vector<std::string>& row : lines) {
    for (const std::string& line : row) text += line + "\n";
  }
  std::fputs(text.c_str(), out);
  std::fflush(out);
}

// --summary --by: what the lines are counted by, and the heading of that column.
struct SummaryKey {
  const char* name;
  const char* heading;
};
const SummaryKey kSummaryKeys[] = {
    {"day", "День"}, {"firmware", "Прошивка"}, {"port", "Порт"}, {"device", "Серийный номер"}};

// A line's value for --by `by`; empty for a line without one.
std::string SummaryKeyOf(const std::string& by, const QDateTime& time, const QJsonObject& line) {
  std::string key;
  if (by == "day") {
    key = time.isValid() ? time.toString("yyyy-MM-dd").toStdString() : std::string();
  } else if (by == "firmware") {
    // The file's name and the start of its SHA-256: another build under the same name counts apart.
    key = FileName(Field(line, "firmware"));
    const std::string sha = Field(line, "firmwareSha256");
    if (!key.empty() && !sha.empty()) key += " " + sha.substr(0, 8);
  } else if (by == "port") {
    key = PortCell(line);
  } else {
    key = Field(line, "usbSerial");
  }
  return key;
}

struct Counts {
  int done = 0;
  int failed = 0;  // every other ending: a failure, a file refused, a line without a status
  int interrupted = 0;
  int Total() const { return done + failed + interrupted; }
};

void Count(Counts& counts, const QJsonObject& line) {
  const QJsonValue status = line.value("status");
  if (status.isDouble() && status.toInt() == kExitDone) {
    ++counts.done;
  } else if (status.isDouble() && status.toInt() == kExitInterrupted) {
    ++counts.interrupted;
  } else {
    ++counts.failed;
  }
}

// "75.0%": the share of the runs done.
std::string ShareText(const Counts& counts) {
  if (counts.Total() == 0) return "—";
  char text[16];
  std::snprintf(text, sizeof text, "%.1f%%", 100.0 * counts.done / counts.Total());
  return text;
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
    CLI::Option* summary = sub->add_flag("--summary", summary_,
                                         "counts of the runs done, failed and interrupted, and the "
                                         "share done, instead of the lines");
    std::vector<std::string> keys;
    for (const SummaryKey& key : kSummaryKeys) keys.push_back(key.name);
    sub->add_option("--by", by_, "with --summary: counts per day, firmware, port or device")
        ->check(CLI::IsMember(keys))
        ->needs(summary)
        ->type_name("day|firmware|port|device");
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
    if (path.empty()) {
      context.ui.ShowError(kCannotReadRecord + std::string(texts::kNoHomeFolder));
      return kExitFileRefused;
    }
    context.result.insert("record", platform::JsonText(path));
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
    if (summary_) return Summarize(context, lines);
    if (context.options.json) {
      QJsonArray array;
      for (const auto& line : lines) array.append(line.second);
      context.result.insert("lines", array);
      return kExitDone;
    }
    std::vector<std::vector<std::string>> rows;
    for (const auto& [time, line] : lines) {
      // In the order of kHeadings.
      std::vector<std::string> row{time.toString("yyyy-MM-dd HH:mm:ss").toStdString(),
                                   PortCell(line),
                                   Field(line, "usbSerial"),
                                   DeviceCell(line),
                                   Field(line, "command"),
                                   StatusCell(line),
                                   FileName(Field(line, "firmware")),
                                   BackupCell(line),
                                   ReasonCell(line)};
      // A record is a file anyone with the user's rights may have written, and its serial
      // numbers came from devices: nothing of it reaches the terminal unescaped.
      for (std::string& cell : row) cell = platform::TerminalSafe(cell);
      rows.push_back(std::move(row));
    }
    // No cell wider than the terminal (or $COLUMNS, or 80 off a terminal): a record line of
    // 100 MB would otherwise make the table, or the lines under each row, as long.
    const size_t widest = CellColumns(context.results);
    for (std::vector<std::string>& row : rows) {
      for (std::string& cell : row) cell = CutCell(cell, widest);
    }
    PrintRecordTable(context.results, rows, TerminalColumns(context.results));
    return kExitDone;
  }

 private:
  // --summary: the counts for all the lines, or per value of --by.
  int Summarize(CommandContext& context,
                const std::vector<std::pair<QDateTime, QJsonObject>>& lines) const {
    // In the order of the values, the lines without one last.
    const auto order = [](const std::string& a, const std::string& b) {
      return a.empty() != b.empty() ? b.empty() : a < b;
    };
    std::map<std::string, Counts, decltype(order)> groups(order);
    for (const auto& [time, line] : lines) {
      Count(groups[by_.empty() ? std::string() : SummaryKeyOf(by_, time, line)], line);
    }
    if (by_.empty() && groups.empty()) groups[std::string()];
    if (context.options.json) {
      QJsonArray array;
      for (const auto& [key, counts] : groups) {
        QJsonObject group{{"total", counts.Total()},
                          {"done", counts.done},
                          {"failed", counts.failed},
                          {"interrupted", counts.interrupted}};
        if (!by_.empty()) {
          group.insert(QString::fromStdString(by_),
                       key.empty() ? QJsonValue() : QJsonValue(QString::fromStdString(key)));
        }
        if (counts.Total() > 0) group.insert("share", double(counts.done) / counts.Total());
        array.append(group);
      }
      context.result.insert("groups", array);
      return kExitDone;
    }
    std::vector<std::string> headings{"Всего", "Выполнено", "Сбой", "Прервано", "Доля выполненных"};
    std::vector<int> floors;
    if (!by_.empty()) {
      for (const SummaryKey& key : kSummaryKeys) {
        if (by_ == key.name) headings.insert(headings.begin(), key.heading);
      }
      floors.push_back(10);
    }
    std::vector<std::vector<std::string>> cells{headings};
    for (const auto& [key, counts] : groups) {
      std::vector<std::string> row{std::to_string(counts.Total()), std::to_string(counts.done),
                                   std::to_string(counts.failed),
                                   std::to_string(counts.interrupted), ShareText(counts)};
      // "—" for the lines without a value: the day, firmware, port or device is not known.
      if (!by_.empty()) row.insert(row.begin(), key.empty() ? "—" : platform::TerminalSafe(key));
      cells.push_back(std::move(row));
    }
    std::string text;
    for (const auto& row : FitTable(cells, floors, TerminalColumns(context.results))) {
      for (const std::string& line : row) text += line + "\n";
    }
    std::fputs(text.c_str(), context.results);
    std::fflush(context.results);
    return kExitDone;
  }

  std::string device_;
  std::string since_;
  bool summary_ = false;
  std::string by_;
};

}  // namespace

std::unique_ptr<Command> MakeHistoryCommand() {
  return std::make_unique<HistoryCommand>();
}

}  // namespace cli

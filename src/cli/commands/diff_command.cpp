// pic32boot-cli diff A.brev B.brev: the settings entries in which two settings files differ, and
// where. Offline: no port is touched. Status 0 whether they differ or not (the report says which),
// 3 when a file cannot be read or is malformed.

#include <CLI/CLI.hpp>
#include <QJsonArray>

#include "boot_texts.h"
#include "commands/command_set.h"
#include "file_io.h"
#include "file_report.h"
#include "rom_image.h"
#include "run/device_step.h"
#include "run/exit_status.h"
#include "terminal/report_format.h"
#include "text_escape.h"

namespace cli {
namespace {

// "отличается 1 байт", "отличаются 2 байта", "отличаются 5 байт", "отличается 21 байт".
std::string BytesDiffer(size_t n) {
  // Picks the Russian plural from the last digit and the last two digits. For 22, last=2 and
  // lastTwo=22, so few is true and the text is "отличаются 22 байта". For 12, last=2 but
  // lastTwo=12, so neither few nor one applies and the text is "отличаются 12 байт". For 111,
  // last=1 and lastTwo=11, so the text is "отличаются 111 байт".
  const size_t last = n % 10, lastTwo = n % 100;
  const bool few = last >= 2 && last <= 4 && (lastTwo < 12 || lastTwo > 14);
  const bool one = last == 1 && lastTwo != 11;
  return std::string(one ? "отличается " : "отличаются ") + std::to_string(n) +
         (few ? " байта" : " байт");
}

// Gives the kind's word for the JSON report; kData leaves the switch and takes the closing return,
// which a value matching no case also reaches.
const char* KindName(boot::EntryDifference::Kind kind) {
  switch (kind) {
    case boot::EntryDifference::Kind::kPlace:
      return "place";
    case boot::EntryDifference::Kind::kOnlyInA:
      return "onlyInA";
    case boot::EntryDifference::Kind::kOnlyInB:
      return "onlyInB";
    case boot::EntryDifference::Kind::kData:
      break;
  }
  return "data";
}

// Builds one text line per differing entry. A place difference shows both files' address and
// length, an entry in only one file shows its own place, and a data difference falls through to
// the byte counts below.
std::string DifferenceLine(const boot::EntryDifference& d) {
  const std::string head = "запись " + std::to_string(d.number) + ": ";
  switch (d.kind) {
    case boot::EntryDifference::Kind::kPlace:
      return head + "разное место: " + EntryPlace(d.a.address, d.a.length) + " | " +
             EntryPlace(d.b.address, d.b.length);
    case boot::EntryDifference::Kind::kOnlyInA:
      return head + "только в первом файле (" + EntryPlace(d.a.address, d.a.length) + ")";
    case boot::EntryDifference::Kind::kOnlyInB:
      return head + "только во втором файле (" + EntryPlace(d.b.address, d.b.length) + ")";
    case boot::EntryDifference::Kind::kData:
      break;
  }
  std::string line = head;
  // The first differing address is printed in decimal and again in hex; a data entry with no
  // differing bytes and no truncation keeps only its "запись N: " head.
  if (d.differingBytes > 0) {
    line += BytesDiffer(d.differingBytes) + ", первый по адресу " + std::to_string(d.firstAddress) +
            " (" + Hex(d.firstAddress) + ")";
  }
  if (d.truncated) {
    // The separator is added only after a byte count, so a truncation alone follows the head
    // directly.
    line +=
        std::string(d.differingBytes > 0 ? "; " : "") + "один из файлов кончается внутри записи";
  }
  return line;
}

// The file's settings, or nothing with the reason shown.
std::optional<boot::SettingsFile> ReadSettings(TerminalUi& ui, const std::string& path) {
  const std::optional<std::vector<uint8_t>> bytes =
      ReadNamedFile(ui, path, boot::kSettingsFileMaxBytes);
  if (!bytes) return std::nullopt;
  std::optional<boot::SettingsFile> file = boot::ParseSettingsFile(*bytes);
  // A file that reads but does not parse gets the damaged-settings text prefixed by its path, and
  // the empty optional is passed on to the caller.
  if (!file) ui.ShowError(path + ": " + boot::texts::kSettingsFileDamaged);
  return file;
}

class DiffCommand : public Command {
 public:
  CLI::App* Define(CLI::App& parent) override {
    CLI::App* sub = parent.add_subcommand(
        "diff",
        "Compare two settings files (.brev): version words, tables and the data of each entry "
        "(without its 4-byte checksum); print the entries that differ and where. Opens no port.");
    // Both files are required positionals; the empty type_name keeps CLI11 from printing a type
    // placeholder after them in help.
    sub->add_option("A", a_, "first settings file")->required()->type_name("");
    sub->add_option("B", b_, "second settings file")->required()->type_name("");
    return sub;
  }
  bool NeedsPort() const override { return false; }

  int Run(CommandContext& context) const override {
    // Both absolute paths go into the result before either file is read, so a refused run still
    // names both; A is read first, and a failure there returns status 3 without opening B.
    context.result.insert("a", platform::JsonText(platform::AbsolutePath(a_)));
    context.result.insert("b", platform::JsonText(platform::AbsolutePath(b_)));
    const std::optional<boot::SettingsFile> a = ReadSettings(context.ui, a_);
    if (!a) return kExitFileRefused;
    const std::optional<boot::SettingsFile> b = ReadSettings(context.ui, b_);
    if (!b) return kExitFileRefused;
    const boot::SettingsDiff diff = boot::DiffSettingsFiles(*a, *b);

    QJsonArray entries;
    std::vector<std::string> lines;
    // Adds a header line only when the two files' values differ, so matching version words and
    // counts print nothing.
    const auto header = [&lines](const char* name, const std::string& x, const std::string& y) {
      if (x != y) lines.push_back(std::string(name) + ": " + x + " | " + y);
    };
    header("DeviceVersion", Hex(diff.versionA), Hex(diff.versionB));
    header("FatVersion", Hex(diff.fatVersionA), Hex(diff.fatVersionB));
    header("EntryCount", std::to_string(diff.countA), std::to_string(diff.countB));
    for (const boot::EntryDifference& d : diff.entries) {
      lines.push_back(DifferenceLine(d));
      // Each differing entry yields a text line and a JSON object in the same order;
      // differingBytes is widened to qint64 for QJsonValue.
      entries.append(
          QJsonObject{{"number", d.number},
                      {"kind", KindName(d.kind)},
                      {"a", QJsonObject{{"address", d.a.address}, {"length", d.a.length}}},
                      {"b", QJsonObject{{"address", d.b.address}, {"length", d.b.length}}},
                      {"firstAddress", d.firstAddress},
                      {"differingBytes", static_cast<qint64>(d.differingBytes)},
                      {"truncated", d.truncated}});
    }
    context.result.insert("same", diff.Same());
    context.result.insert("versionA", diff.versionA);
    context.result.insert("versionB", diff.versionB);
    context.result.insert("fatVersionA", diff.fatVersionA);
    context.result.insert("fatVersionB", diff.fatVersionB);
    context.result.insert("countA", diff.countA);
    context.result.insert("countB", diff.countB);
    context.result.insert("entries", entries);
    context.summary =
        diff.Same() ? "same" : std::to_string(diff.entries.size()) + " entries differ";
    // With --json the result object carries the whole report and no text is printed; either way a
    // difference is not a failure and the status is done.
    if (context.options.json) return kExitDone;
    std::string text;
    // The per-entry lines come first, then one closing sentence saying whether the files match.
    for (const std::string& line : lines) text += line + "\n";
    text +=
        diff.Same() ? "Файлы совпадают: версии и все записи одинаковы.\n" : "Файлы различаются.\n";
    std::fputs(text.c_str(), context.results);
    std::fflush(context.results);
    return kExitDone;
  }

 private:
  std::string a_;
  std::string b_;
};

}  // namespace

std::unique_ptr<Command> MakeDiffCommand() {
  return std::make_unique<DiffCommand>();
}

}  // namespace cli

// pic32boot-cli inspect FILE: what a .rom or a .brev file holds, and whether a step would refuse
// it. Offline: no port is touched. Status 0 for a sound file, 3 for one that an upload or a
// restore would refuse (the report is printed either way).

#include <CLI/CLI.hpp>
#include <QFileInfo>
#include <QJsonArray>

#include "boot_texts.h"
#include "commands/command_set.h"
#include "digest.h"
#include "file_io.h"
#include "file_report.h"
#include "rom_image.h"
#include "run/device_step.h"
#include "run/exit_status.h"
#include "terminal/report_format.h"
#include "text_escape.h"

namespace cli {
namespace {

// Compares the text after the last dot with extension, ignoring case. "FW.ROM" matches "rom",
// "fw.rom.bak" does not, and a name without a dot has an empty suffix that matches nothing.
bool HasExtension(const std::string& path, const char* extension) {
  return QFileInfo(QString::fromStdString(path))
             .suffix()
             .compare(QString::fromLatin1(extension), Qt::CaseInsensitive) == 0;
}

// Reports a firmware file. The digest is taken over every byte even when the file is malformed, so
// an invalid file still gets kind, size, SHA-256 and valid=false in the result before its problem
// is shown and status 3 is returned.
int InspectRom(CommandContext& context, const std::string& path,
               const std::vector<uint8_t>& bytes) {
  const boot::RomReport r = boot::DescribeRomFile(bytes);
  // The digest that a station's --expect-sha256 and a .rom.sha256 file name the firmware by.
  const std::string sha256 = platform::DigestOf(bytes).sha256;
  QJsonObject json{{"kind", "rom"},
                   {"bytes", static_cast<qint64>(r.fileBytes)},
                   {"sha256", QString::fromStdString(sha256)},
                   {"valid", r.valid}};
  if (!r.valid) {
    context.result.insert("rom", json);
    context.ui.ShowError(r.problem);
    return kExitFileRefused;
  }
  QJsonArray addresses;
  // Block addresses are widened to qint64 so a 32-bit address above INT_MAX keeps its value in
  // JSON.
  for (uint32_t a : r.blockAddresses) addresses.append(static_cast<qint64>(a));
  json.insert("deviceType", r.deviceType);
  json.insert("deviceVersion", r.deviceVersion);
  json.insert("baseAddress", static_cast<qint64>(r.baseAddress));
  json.insert("chunkSize", static_cast<int>(r.chunkSize));
  json.insert("blockAddresses", addresses);
  json.insert("unsentOffset", static_cast<qint64>(r.unsentOffset));
  json.insert("unsentBytes", static_cast<qint64>(r.unsentBytes));
  context.result.insert("rom", json);
  context.summary = std::to_string(r.blockAddresses.size()) + " blocks";
  // With --json the result holds the whole report and nothing is printed.
  if (context.options.json) return kExitDone;

  std::string text =
      "Файл прошивки: " + platform::TerminalSafe(path) + ", " + std::to_string(r.fileBytes) +
      " байт\n" + "SHA-256: " + sha256 + "\n" + "DeviceType: " + std::to_string(r.deviceType) +
      "\n" + "DeviceVersion: " + HexAndDecimal(r.deviceVersion) + "\n" +
      "BaseAddress: " + Hex(r.baseAddress, 8) + "\n" + "ChunkSize: " + std::to_string(r.chunkSize) +
      " байт\n" + "Блоков: " + std::to_string(r.blockAddresses.size()) + "\n";
  for (size_t i = 0; i < r.blockAddresses.size(); ++i) {
    text += "  блок " + std::to_string(i + 1) + ": адрес " + Hex(r.blockAddresses[i], 8) + "\n";
  }
  // When the unsent tail is at least a trailer long, the text says the file's end is among the
  // unsent bytes; otherwise it says the end goes out in the last block.
  text +=
      "Не отправляются: " + std::to_string(r.unsentBytes) + " байт с позиции " +
      std::to_string(r.unsentOffset) +
      (r.unsentBytes >= boot::kRomTrailerBytes ? " (окончание файла среди них)\n"
                                               : " (окончание файла уходит в последнем блоке)\n");
  std::fputs(text.c_str(), context.results);
  std::fflush(context.results);
  return kExitDone;
}

// Reports a settings file in two stages. An unparsable file, which the message calls shorter than
// its own entry table, yields only kind, size and valid=false. A parsable one is described in full
// and then judged by whether a restore would refuse it.
int InspectSettings(CommandContext& context, const std::string& path,
                    const std::vector<uint8_t>& bytes) {
  const boot::SettingsReport r = boot::DescribeSettingsFile(bytes);
  QJsonObject json{
      {"kind", "brev"}, {"bytes", static_cast<qint64>(r.fileBytes)}, {"valid", r.valid}};
  if (!r.valid) {
    context.result.insert("brev", json);
    context.ui.ShowError(boot::texts::kSettingsFileDamaged);
    context.ui.SayError("Файл " + path +
                        " короче своей таблицы записей: " + std::to_string(r.fileBytes) + " байт.");
    return kExitFileRefused;
  }
  QJsonArray entries;
  // Each entry notes whether its data fits inside the file; an entry that does not fit is flagged
  // in the text with a dash note.
  for (const boot::SettingsEntryReport& e : r.entries) {
    entries.append(QJsonObject{{"number", e.number},
                               {"address", e.address},
                               {"length", e.length},
                               {"insideFile", e.insideFile}});
  }
  json.insert("deviceVersion", r.deviceVersion);
  json.insert("entryCount", r.entryCount);
  json.insert("fatVersion", r.fatVersion);
  json.insert("entries", entries);
  json.insert("restoreRefuses", r.refusal.has_value());
  if (r.refusal) json.insert("refusal", QString::fromStdString(*r.refusal));
  context.result.insert("brev", json);
  // The summary leads with the refusal reason when there is one, else the version word.
  context.summary = r.refusal ? *r.refusal : "DeviceVersion " + Hex(r.deviceVersion);

  // The report is printed for a refused file too, so the reader sees the table alongside the
  // refusal.
  if (!context.options.json) {
    std::string text = "Файл настроек: " + platform::TerminalSafe(path) + ", " +
                       std::to_string(r.fileBytes) + " байт\n" +
                       "DeviceVersion: " + HexAndDecimal(r.deviceVersion) + "\n" +
                       "EntryCount: " + std::to_string(r.entryCount) + "\n" +
                       "FatVersion: " + HexAndDecimal(r.fatVersion) + "\n";
    for (const boot::SettingsEntryReport& e : r.entries) {
      text += "  запись " + std::to_string(e.number) + ": " + EntryPlace(e.address, e.length) +
              (e.insideFile ? "" : " — данные не умещаются в файле") + "\n";
    }
    // Without a refusal, the text names the DeviceVersion and FatVersion the device must hold to
    // accept the file.
    text += r.refusal ? "Запись в МК будет отклонена: " + *r.refusal + "\n"
                      : "Запись в МК возможна, если в нём DeviceVersion " + Hex(r.deviceVersion) +
                            " и FatVersion " + Hex(r.fatVersion) + ".\n";
    std::fputs(text.c_str(), context.results);
    std::fflush(context.results);
  }
  // A refusal turns into the damaged-settings error and status 3 only after the JSON and the text
  // have been written.
  if (!r.refusal) return kExitDone;
  context.ui.ShowError(boot::texts::kSettingsFileDamaged);
  return kExitFileRefused;
}

class InspectCommand : public Command {
 public:
  CLI::App* Define(CLI::App& parent) override {
    CLI::App* sub = parent.add_subcommand(
        "inspect",
        "Show what a .rom (SHA-256, trailer, blocks and their addresses, the bytes not sent) or a "
        ".brev "
        "file (version word, table of entries, FatVersion, whether a restore would refuse it "
        "and why) holds. Opens no port. Status 3 for a file a step would refuse.");
    sub->add_option("FILE", file_, "a firmware file (.rom) or a settings file (.brev)")
        ->required()
        ->type_name("");
    return sub;
  }
  bool NeedsPort() const override { return false; }

  void CheckUsage() const override {
    // Rejects any name that is neither .rom nor .brev, case ignored, as a usage error.
    if (!HasExtension(file_, "rom") && !HasExtension(file_, "brev")) {
      throw UsageError("inspect takes a .rom or a .brev file, not \"" + file_ + "\"");
    }
  }

  int Run(CommandContext& context) const override {
    // The absolute path is recorded first so it appears in the result even when reading fails.
    context.result.insert("file", platform::JsonText(platform::AbsolutePath(file_)));
    // The extension picks both the size limit for reading and the report; a name that is not .rom
    // is taken as .brev, the only other name CheckUsage lets through.
    const bool rom = HasExtension(file_, "rom");
    const std::optional<std::vector<uint8_t>> bytes = ReadNamedFile(
        context.ui, file_, rom ? boot::kRomFileMaxBytes : boot::kSettingsFileMaxBytes);
    if (!bytes) return kExitFileRefused;
    return rom ? InspectRom(context, file_, *bytes) : InspectSettings(context, file_, *bytes);
  }

 private:
  std::string file_;
};

}  // namespace

std::unique_ptr<Command> MakeInspectCommand() {
  return std::make_unique<InspectCommand>();
}

}  // namespace cli

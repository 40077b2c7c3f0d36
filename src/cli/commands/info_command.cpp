// pic32boot-cli info: waits for the bootloader, then reports the device's identity and its table
// of settings entries. Nothing is written into the device.

#include <CLI/CLI.hpp>
#include <QJsonArray>

#include "cli_texts.h"
#include "commands/command_set.h"
#include "device_info.h"
#include "run/device_step.h"
#include "run/exit_status.h"
#include "terminal/report_format.h"

namespace cli {
namespace {

// Numbers the entries from 1 in table order, the same numbering the printed report uses, and
// gathers the identity fields with them; ChunkSize is cast to int for QJsonValue.
QJsonObject InfoJson(const boot::DeviceInfo& info) {
  QJsonArray entries;
  for (size_t i = 0; i < info.Entries.size(); ++i) {
    entries.append(QJsonObject{{"number", static_cast<int>(i + 1)},
                               {"address", info.Entries[i].address},
                               {"length", info.Entries[i].length}});
  }
  return QJsonObject{{"deviceType", info.DeviceType},
                     {"deviceVersion", info.DeviceVersion},
                     {"chunkSize", static_cast<int>(info.ChunkSize)},
                     {"entryCount", info.EntryCount},
                     {"fatVersion", info.FatVersion},
                     {"entries", entries}};
}

void PrintInfo(std::FILE* out, const boot::DeviceInfo& info) {
  std::string text = "DeviceType: " + std::to_string(info.DeviceType) + "\n" +
                     "DeviceVersion: " + HexAndDecimal(info.DeviceVersion) + "\n" +
                     "ChunkSize: " + std::to_string(info.ChunkSize) + " байт\n" +
                     "EntryCount: " + std::to_string(info.EntryCount) + "\n" +
                     "FatVersion: " + HexAndDecimal(info.FatVersion) + "\n";
  // Prints one indented line per table entry, under the identity lines, with its address and
  // length.
  for (size_t i = 0; i < info.Entries.size(); ++i) {
    text += "  запись " + std::to_string(i + 1) + ": " +
            EntryPlace(info.Entries[i].address, info.Entries[i].length) + "\n";
  }
  std::fputs(text.c_str(), out);
  std::fflush(out);
}

class InfoCommand : public Command {
 public:
  CLI::App* Define(CLI::App& parent) override {
    return parent.add_subcommand(
        "info",
        "Wait for the bootloader, then print DeviceType, DeviceVersion, the chunk size and the "
        "device's settings table (count, FatVersion, each entry's address and length). Nothing "
        "is written.");
  }

  int Run(CommandContext& context) const override {
    boot::DeviceInfo info;
    DeviceStep step;
    // The step fills info through the captured reference; info is read only after the step reports
    // done, since any other status may leave it partly filled.
    step.run = [&info](boot::StepEnv& env) { return boot::ReadDeviceInfo(env, info); };
    // An interruption is reported with the fixed info text, whatever the step's report holds.
    step.interruptedText = [](const boot::StepReport&) -> std::string {
      return texts::kInterruptedInfo;
    };
    const int status = RunDeviceStep(context, std::move(step)).status;
    if (status != kExitDone) return status;
    const QJsonObject json = InfoJson(info);
    // The JSON fields are merged into the top level of the result rather than nested under one
    // key.
    for (auto it = json.begin(); it != json.end(); ++it) context.result.insert(it.key(), *it);
    context.summary = "DeviceType " + std::to_string(info.DeviceType) + ", DeviceVersion " +
                      Hex(info.DeviceVersion) + ", FatVersion " + Hex(info.FatVersion);
    // Text goes out only without --json; the result object holds the same data either way.
    if (!context.options.json) PrintInfo(context.results, info);
    return status;
  }
};

}  // namespace

std::unique_ptr<Command> MakeInfoCommand() {
  return std::make_unique<InfoCommand>();
}

}  // namespace cli

// pic32boot-cli service FIRMWARE.rom [--dir DIR] [--backup FILE.brev] [--yes]: a whole service
// visit in one command (visit/service_visit.h runs it).

#include <CLI/CLI.hpp>

#include "commands/command_set.h"
#include "run/command.h"
#include "visit/service_visit.h"

namespace cli {
namespace {

class ServiceCommand : public Command {
 public:
  CLI::App* Define(CLI::App& parent) override {
    CLI::App* sub = parent.add_subcommand(
        "service",
        "A whole service visit: back up the settings, upload the firmware, write the backup "
        "back and verify it. The upload starts only once the backup is on the disk.");
    sub->add_option("FIRMWARE", options_.firmware,
                    "firmware file (.rom); checked against the device before the backup")
        ->required()
        ->type_name("");
    sub->add_option("--dir", options_.dir,
                    "folder for the backup (default: the window's, the program's folder or else "
                    "~/.local/share/pic32boot)")
        ->type_name("DIR");
    CLI::Option* backup =
        sub->add_option("--backup", options_.backup,
                        "start at step 2 with this existing backup: finishes a visit that stopped")
            ->type_name("FILE.brev");
    sub->add_flag("--other-device", options_.otherDevice,
                  "write the --backup even when the service record says it was read from another "
                  "device (without it: status 3, nothing written)")
        ->needs(backup);
    sub->add_flag("-y,--yes", options_.yes,
                  "answer the restore's confirmation Yes (needed without a terminal)");
    return sub;
  }

  bool Confirms() const override { return true; }
  bool AssumeYes() const override { return options_.yes; }

  void CheckUsage() const override {
    if (!options_.yes && !TerminalAvailable()) {
      throw UsageError(
          "service asks for a confirmation on the terminal before it writes the settings back, "
          "and there is none; give --yes to answer it");
    }
  }

  int Run(CommandContext& context) const override { return RunServiceVisit(context, options_); }

 private:
  VisitOptions options_;
};

}  // namespace

std::unique_ptr<Command> MakeServiceCommand() {
  return std::make_unique<ServiceCommand>();
}

}  // namespace cli

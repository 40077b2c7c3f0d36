// pic32boot-cli station FIRMWARE.rom [--job upload|service] [--power-cycle CMD]
// [--expect-sha256 HEX] [--dir DIR]: a production station (station.h).

#include <CLI/CLI.hpp>

#include "commands/command_set.h"
#include "run/exit_status.h"
#include "station/station.h"
#include "station/station_firmware.h"

namespace cli {
namespace {

class StationCommand : public Command {
 public:
  CLI::App* Define(CLI::App& parent) override {
    CLI::App* sub = parent.add_subcommand(
        "station",
        "A production station: takes each device that comes to the ports (--port auto: any USB "
        "port with the device's id as it appears; --port several times: each of them), runs the "
        "job on it, prints ГОДЕН or БРАК with the port, the USB serial number and the time, "
        "writes a service-record line, and takes the next device on a port once this one has "
        "gone. Running totals follow every device; Ctrl-C or SIGTERM ends the station after the "
        "devices in progress and prints the totals. Exit status: 0 every device good; 1 a device "
        "failed; 3 the firmware refused (its SHA-256 is not the one expected: nothing sent); 130 "
        "a device was interrupted.");
    sub->add_option("FIRMWARE", options_.firmware,
                    "firmware file (.rom); with FIRMWARE.sha256 beside it (sha256sum's format) its "
                    "SHA-256 is checked against that file")
        ->required()
        ->type_name("");
    sub->add_option("--job", job_,
                    "upload: the firmware only; service: the whole visit, backup, upload and the "
                    "settings written back and verified (default)")
        ->type_name("upload|service")
        ->check(CLI::IsMember({"upload", "service"}));
    sub->add_option("--power-cycle", options_.powerCycle,
                    "run CMD (with /bin/sh, the port's path in PIC32BOOT_PORT) where a person "
                    "would reconnect the device's power; a failing CMD fails that device")
        ->type_name("CMD");
    sub->add_option("--expect-sha256", options_.expectSha256,
                    "the firmware's SHA-256; checked at the start and before each device")
        ->type_name("HEX")
        ->check(CLI::Validator(
            [](std::string& text) -> std::string {
              return IsSha256Hex(text) ? "" : "HEX must be 64 hexadecimal digits, not " + text;
            },
            "SHA256"));
    sub->add_option("--dir", options_.dir,
                    "folder for the service visits' backups (default: the window's, the "
                    "program's folder or else ~/.local/share/pic32boot)")
        ->type_name("DIR");
    return sub;
  }

  // The station runs without a keyboard: starting it answers the service visit's question.
  bool Confirms() const override { return true; }
  bool AssumeYes() const override { return true; }

  void CheckUsage() const override {
    if (!options_.powerCycle.empty() &&
        options_.powerCycle.find_first_not_of(" \t") == std::string::npos) {
      throw UsageError("--power-cycle needs a command");
    }
  }

  bool ServesPorts() const override { return true; }
  int Serve(const RunSetup& setup, const std::vector<PortArgument>& ports,
            const std::vector<std::string>& labels) const override {
    StationOptions options = options_;
    options.job = job_ == "upload" ? StationJobKind::kUpload : StationJobKind::kService;
    return RunStation(setup, ports, labels, options);
  }

  int Run(CommandContext&) const override { return kExitUsage; }

 private:
  StationOptions options_;
  std::string job_ = "service";
};

}  // namespace

std::unique_ptr<Command> MakeStationCommand() {
  return std::make_unique<StationCommand>();
}

}  // namespace cli

// pic32boot-cli load240 FILE --clock HZ --type N [--check]: the firmware loader of the device
// family whose loader answers at address 240.

#include <CLI/CLI.hpp>

#include "commands/command_set.h"
#include "commands/loader_step.h"
#include "run/device_step.h"

namespace cli {
namespace {

class Load240Command : public Command {
 public:
  CLI::App* Define(CLI::App& parent) override {
    CLI::App* sub = parent.add_subcommand(
        "load240",
        "Upload a program image into a device whose firmware loader answers at address 240: "
        "wait until the device is switched on, erase it, send the image in blocks.");
    sub->add_option("FILE", file_,
                    "program image, sent from its first byte; a remainder shorter than a block "
                    "is not sent")
        ->required()
        ->type_name("");
    sub->add_option("--clock", clockHz_,
                    "the device's clock in hertz; the line runs at 4800 x HZ / 7372800 baud "
                    "(7372800 gives 4800)")
        ->required()
        ->type_name("HZ")
        ->check(CLI::PositiveNumber);
    sub->add_option("--type", type_,
                    "type code the device's microcontroller must report (663, 916, 1172, 2195 or "
                    "7829); compared only with --check")
        ->required()
        ->type_name("N")
        ->check(CLI::Range(0, 65535));
    sub->add_flag("--check", check_,
                  "refuse a device whose type code is not --type (without it, any type code the "
                  "loader knows is taken)");
    return sub;
  }

  void CheckUsage() const override { CheckLoaderFileName("load240", file_); }

  int Run(CommandContext& context) const override {
    return RunLoaderCommand(context, file_, [this](dl::TDL_RS& link, bool* sending) {
      return link.RunLoader240(file_, check_, clockHz_, static_cast<uint16_t>(type_), sending);
    });
  }

 private:
  std::string file_;
  double clockHz_ = 0;
  int type_ = 0;
  bool check_ = false;
};

}  // namespace

std::unique_ptr<Command> MakeLoad240Command() {
  return std::make_unique<Load240Command>();
}

}  // namespace cli

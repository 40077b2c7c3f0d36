// pic32boot-cli load241 FILE --type N --variant V [--check]: the firmware loader of the device
// family whose loader answers at address 241.

#include <CLI/CLI.hpp>

#include "commands/command_set.h"
#include "commands/loader_step.h"
#include "run/device_step.h"

namespace cli {
namespace {

// The 241 loader expects its port open; it is closed again on every way out.
class OpenPort {
 public:
  explicit OpenPort(dl::TDL_RS& link) : link_(link) { link_.SetActive(true); }
  ~OpenPort() { link_.SetActive(false); }
  OpenPort(const OpenPort&) = delete;
  OpenPort& operator=(const OpenPort&) = delete;

 private:
  dl::TDL_RS& link_;
};

class Load241Command : public Command {
 public:
  CLI::App* Define(CLI::App& parent) override {
    CLI::App* sub = parent.add_subcommand(
        "load241",
        "Upload a program image into a device whose firmware loader answers at address 241, at "
        "115200 baud: wait until the device is switched on, send the image in blocks of 1536 "
        "bytes (the device's six identification bytes in place of its first six; block 2 is "
        "never sent).");
    sub->add_option("FILE", file_, "program image; a remainder shorter than a block is not sent")
        ->required()
        ->type_name("");
    sub->add_option("--type", type_,
                    "type code the device must report (65 for this loader); compared only with "
                    "--check")
        ->required()
        ->type_name("N")
        ->check(CLI::Range(0, 65535));
    sub->add_option("--variant", variant_,
                    "variant 0..15 the device must report; compared only with --check")
        ->required()
        ->type_name("V")
        ->check(CLI::Range(0, 15));
    sub->add_flag("--check", check_,
                  "refuse a device whose type code is not --type and 65, or whose variant is not "
                  "--variant");
    return sub;
  }

  void CheckUsage() const override { CheckLoaderFileName("load241", file_); }

  int Run(CommandContext& context) const override {
    return RunLoaderCommand(context, file_, [this](dl::TDL_RS& link, bool* sending) {
      const OpenPort port(link);
      return link.RunLoader241(file_, check_, static_cast<uint16_t>(type_),
                               static_cast<uint8_t>(variant_), sending);
    });
  }

 private:
  std::string file_;
  int type_ = 0;
  int variant_ = 0;
  bool check_ = false;
};

}  // namespace

std::unique_ptr<Command> MakeLoad241Command() {
  return std::make_unique<Load241Command>();
}

}  // namespace cli

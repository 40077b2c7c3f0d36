// pic32boot-cli upload FILE.rom: step 2 of the window, the firmware upload.

#include <CLI/CLI.hpp>

#include "boot_texts.h"
#include "cli_texts.h"
#include "device_step.h"
#include "exit_status.h"
#include "file_io.h"
#include "rom_image.h"
#include "text_escape.h"
#include "upload.h"

namespace cli {
namespace {

class UploadCommand : public Command {
 public:
  CLI::App* Define(CLI::App& parent) override {
    CLI::App* sub = parent.add_subcommand(
        "upload", "Upload a firmware file (.rom); the device then resets its settings.");
    sub->add_option("FILE", file_, "firmware file (.rom) for this device's type and version")
        ->required()
        ->type_name("");
    return sub;
  }

  int Run(CommandContext& context) const override {
    context.result.insert("file", platform::JsonText(platform::AbsolutePath(file_)));
    context.record.firmwareFile = file_;
    std::optional<std::vector<uint8_t>> bytes =
        ReadNamedFile(context.ui, file_, boot::kRomFileMaxBytes);
    if (!bytes) return kExitFileRefused;
    context.record.firmwareDigest = platform::DigestOf(*bytes);
    context.ui.SetChosenFile(file_, std::move(*bytes));
    DeviceStep step;
    step.run = [](boot::StepEnv& env) { return boot::Upload(env); };
    // The upload stops on an interrupt either while it waits or before a block: from the first
    // block on, the device holds part of the new firmware.
    step.interruptedText = [](const std::string& lastLabel) -> std::string {
      return lastLabel == boot::texts::kUploading ? texts::kInterruptedUpload
                                                  : texts::kInterruptedBeforeWriting;
    };
    return RunDeviceStep(context, step);
  }

 private:
  std::string file_;
};

}  // namespace

std::unique_ptr<Command> MakeUploadCommand() {
  return std::make_unique<UploadCommand>();
}

}  // namespace cli

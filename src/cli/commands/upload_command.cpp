// pic32boot-cli upload FILE.rom: step 2 of the window, the firmware upload.

#include <CLI/CLI.hpp>

#include "boot_texts.h"
#include "cli_texts.h"
#include "commands/command_set.h"
#include "file_io.h"
#include "rom_image.h"
#include "run/device_step.h"
#include "run/exit_status.h"
#include "text_escape.h"
#include "upload.h"

namespace cli {

std::string UploadInterruptedText(const boot::StepReport& report) {
  // The upload stops on an interrupt either while it waits or before a block: once it has begun
  // to write, the device holds part of the new firmware.
  return report.deviceState != boot::DeviceState::Untouched ? texts::kInterruptedUpload
                                                            : texts::kInterruptedBeforeWriting;
}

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
    // A file that is no firmware image is refused before anybody reconnects the device for it.
    if (const std::optional<std::string> problem = boot::RomLengthProblem(bytes->size())) {
      context.ui.ShowError(*problem);
      return kExitFileRefused;
    }
    DeviceStep step;
    step.file = NamedFile{file_, std::move(*bytes)};
    step.run = [](boot::StepEnv& env) { return boot::Upload(env); };
    step.interruptedText = UploadInterruptedText;
    return RunDeviceStep(context, std::move(step)).status;
  }

 private:
  std::string file_;
};

}  // namespace

std::unique_ptr<Command> MakeUploadCommand() {
  return std::make_unique<UploadCommand>();
}

}  // namespace cli

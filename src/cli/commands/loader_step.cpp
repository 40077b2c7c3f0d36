#include "commands/loader_step.h"

#include <QFileInfo>

#include "cli_texts.h"
#include "link_texts.h"
#include "ports/port_argument.h"
#include "run/device_step.h"

namespace cli {

void CheckLoaderFileName(const std::string& command, const std::string& file) {
  if (file.empty()) throw UsageError(command + ": FILE is empty; name the program image to send");
}

boot::Outcome LoaderStepOutcome(dl::LoaderOutcome outcome) {
  switch (outcome) {
    case dl::LoaderOutcome::kDone:
      return boot::Outcome::Done;
    case dl::LoaderOutcome::kFileRefused:
    case dl::LoaderOutcome::kWrongDevice:
      return boot::Outcome::Refused;
    case dl::LoaderOutcome::kCancelled:
      return boot::Outcome::Cancelled;
    case dl::LoaderOutcome::kLinkFailed:
      break;
  }
  return boot::Outcome::Failed;
}

std::string LoaderInterruptedText(const boot::StepReport& report) {
  // The loaders test Cancel only while they wait for the device and before each block.
  return report.stage == boot::Stage::Write ? texts::kInterruptedLoader
                                            : texts::kInterruptedBeforeLoading;
}

int RunLoaderCommand(CommandContext& context, const std::string& file, const LoaderCall& call) {
  context.result.insert("file", QFileInfo(QString::fromStdString(file)).absoluteFilePath());
  context.record.firmwareFile = file;
  DeviceStep step;
  step.reopenInWait = true;
  step.run = [&call](boot::StepEnv& env) {
    boot::StepReport report;
    report.stage = boot::Stage::Wait;
    bool sending = false;
    report.outcome = LoaderStepOutcome(call(env.link, &sending));
    if (sending) report.stage = boot::Stage::Write;
    return report;
  };
  step.interruptedText = LoaderInterruptedText;
  return RunDeviceStep(context, std::move(step)).status;
}

}  // namespace cli

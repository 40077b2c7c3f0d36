#include "loader_step.h"

#include "cli_texts.h"
#include "link_texts.h"
#include "port_argument.h"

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

std::string LoaderInterruptedText(const std::string& lastLabel) {
  // The loaders test Cancel only while they wait for the device and before each block; the text
  // of the block phase is set before the first block.
  return lastLabel == dl::kLoadingProgram ? texts::kInterruptedLoader
                                          : texts::kInterruptedBeforeLoading;
}

}  // namespace cli

#pragma once
// What the firmware loaders at device addresses 240 and 241 share on the command line: how their
// outcome becomes a step's, and what an interrupt left unfinished.

#include <functional>
#include <string>

#include "DL_RS232_loaders.h"
#include "run/command.h"
#include "step_env.h"

namespace cli {

// kDone → Done, kLinkFailed → Failed (status 1), kFileRefused and kWrongDevice → Refused
// (status 3), kCancelled → Cancelled (130 after Ctrl-C).
boot::Outcome LoaderStepOutcome(dl::LoaderOutcome outcome);

// Throws UsageError when `file` is empty: the loaders take an empty name as "nothing to send"
// and end without a word, which on the command line can only be a mistake (an unset variable).
void CheckLoaderFileName(const std::string& command, const std::string& file);

// Blocks were being sent (the report's stage is Write), or not yet.
std::string LoaderInterruptedText(const boot::StepReport& report);

// One loader's call, told whether it began to send blocks.
using LoaderCall = std::function<dl::LoaderOutcome(dl::TDL_RS& link, bool* sendingBlocks)>;

// Runs `call` as a step on the command's port, for the image `file`; returns the exit status.
int RunLoaderCommand(CommandContext& context, const std::string& file, const LoaderCall& call);

}  // namespace cli

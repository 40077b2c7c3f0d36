#pragma once
// Exit statuses of pic32boot-cli, the same for every command.

#include "step_ending.h"
#include "step_env.h"

namespace cli {

using boot::kExitDone;
using boot::kExitFailed;
using boot::kExitFileRefused;
using boot::kExitInterrupted;
using boot::kExitUsage;

// The status of a step's outcome when no interrupt came. Cancelled has no cause then but a file
// dialog closed, which the command line never does: it counts as a failure.
inline int StatusOf(boot::Outcome outcome) {
  switch (outcome) {
    case boot::Outcome::Done:
      return kExitDone;
    case boot::Outcome::Refused:
      return kExitFileRefused;
    case boot::Outcome::NotStarted:
    case boot::Outcome::Cancelled:
    case boot::Outcome::Failed:
      break;
  }
  return kExitFailed;
}

// "done", "failed", "usage", "file refused", "interrupted" for the exit statuses.
inline const char* OutcomeName(int status) {
  return boot::EndingWord(boot::EndingOfStatus(status));
}

}  // namespace cli

#pragma once
// Exit statuses of pic32boot-cli, the same for every command.

#include "step_env.h"

namespace cli {

inline constexpr int kExitDone = 0;
inline constexpr int kExitFailed = 1;       // device or link failure
inline constexpr int kExitUsage = 2;        // wrong usage: nothing was sent
inline constexpr int kExitFileRefused = 3;  // file refused: nothing was written to the device
inline constexpr int kExitInterrupted = 130;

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
const char* OutcomeName(int status);

}  // namespace cli

#pragma once
// How a run of either program ended, in the one vocabulary of the service record's lines and the
// command line's --json results and exit statuses: the window's record line and the command
// line's use the same words and numbers.

#include "step_report.h"

namespace boot {

// The exit statuses of the command line, which the window's record lines give too.
inline constexpr int kExitDone = 0;
inline constexpr int kExitFailed = 1;       // device or link failure
inline constexpr int kExitUsage = 2;        // wrong usage: nothing was sent
inline constexpr int kExitFileRefused = 3;  // file refused: nothing was written to the device
inline constexpr int kExitInterrupted = 130;

enum class Ending {
  Done,
  Failed,
  Usage,
  FileRefused,
  Interrupted,  // the command line's Ctrl-C or stop
  Cancelled,    // the window's Cancel, or its question answered No
};

// "done", "failed", "usage", "file refused", "interrupted", "cancelled".
const char* EndingWord(Ending ending);
// The exit status that goes with it: 0, 1, 2, 3, 130, 130.
int EndingStatus(Ending ending);
// The ending of a command line exit status; a status of its own counts as a failure.
Ending EndingOfStatus(int status);
// How a window's step is recorded: Refused as a refused file, NotStarted and Cancelled as
// cancelled, Failed as failed.
Ending WindowEnding(Outcome outcome);

}  // namespace boot

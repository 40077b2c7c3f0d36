#pragma once
// One run of a command: on one port, or on none for the commands that touch no device. It makes
// the run's user interface and frame trace, writes the "start" and "result" lines of --json, and
// when the command fails with frames on record, writes them to a trace file that the error
// message names. Gang mode makes one run per port, each on a thread of its own.

#include <string>

#include "run/run_setup.h"

namespace cli {

RunResult RunOnce(const RunSetup& setup);

}  // namespace cli

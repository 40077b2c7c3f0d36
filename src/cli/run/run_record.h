#pragma once
// The command line's lines of the service record (service_record.h): one per run of a command
// that talks to a device, in --record FILE or in service-record.jsonl of the per-user data folder.
// A line that cannot be written never changes the run's outcome: a warning says so.

#include "run/run_setup.h"

namespace cli {

// The record file of this run: --record, else the one in the per-user data folder; empty when
// there is no per-user folder (no home folder).
std::string RecordPath(const ProgramPlace& place, const RunOptions& options);

// Completes the run's line (program, command, outcome, trace file) and appends it. A run that did
// not succeed gets `error`, the last error it showed before its trace file was named, as its
// reason, unless the command has put a reason of its own into the line.
void AppendRunRecord(const RunSetup& setup, CommandContext& context, int status, double seconds,
                     const std::string& error);

}  // namespace cli

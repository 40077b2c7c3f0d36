#pragma once
// The trace file of a failed step: the last frames on the wire, written to a new file named after
// the moment and the port, in the window and on the command line alike.

#include <string>

#include "frame_trace.h"
#include "settings_file.h"

namespace boot {

struct TraceFile {
  std::string path;  // the file written, absolute; empty when none could be
  std::string line;  // for the user: the file's name, or why it was not written
};

// "trace_2021_03_05_09_07_ttyACM0": the stem of the trace file of `port` at `when`.
std::string TraceStem(const LocalDateTime& when, const std::string& port);

// Writes `trace`, headed with `title`, to a new file in `folder` (empty: the current directory)
// named after `when` and `port` (dl::TraceFileStem); never into a folder every user may write
// without the sticky bit.
TraceFile WriteTraceFile(const dl::FrameTrace& trace, const std::string& folder,
                         const std::string& title, const std::string& port,
                         const LocalDateTime& when);

}  // namespace boot

/*
 * Names and writes a failed step's trace file: the stem from the settings-file date stem and the
 * port, the text from the trace, written as a new .log file unless the folder is refused as
 * shared.
 */
#include "trace_file.h"

#include <cstdint>
#include <optional>
#include <vector>

#include "boot_texts.h"
#include "file_io.h"

namespace boot {

std::string TraceStem(const LocalDateTime& when, const std::string& port) {
  return dl::TraceFileStem(SettingsFileStem(when), port);
}

TraceFile WriteTraceFile(const dl::FrameTrace& trace, const std::string& folder,
                         const std::string& title, const std::string& port,
                         const LocalDateTime& when) {
  const std::string stem = TraceStem(when, port);
  const std::string text = trace.FileText(title);
  // When the folder is refused, no write is tried and the refusal text replaces the system's last
  // error in the user's line.
  const std::optional<std::string> shared = platform::SharedFolderRefusal(folder);
  const std::optional<std::string> path =
      shared ? std::nullopt
             : platform::WriteNewFileWhole(folder, stem, ".log",
                                           std::vector<uint8_t>(text.begin(), text.end()));
  if (!path) {
    return {{},
            texts::kTraceNotWritten + stem + ".log в " + folder + " (" +
                shared.value_or(platform::LastErrorText()) + ")."};
  }
  const std::string absolute = platform::AbsolutePath(*path);
  return {absolute, texts::kTraceWritten + absolute};
}

}  // namespace boot

#pragma once
// The window's lines of the service record (service_record.h): each step that talks to the
// device appends one line to service-record.jsonl in the per-user data folder, with the port, its
// USB serial number, what the device said it is, the file chosen or written and how the step
// ended. A line that cannot be written is said in a message box after the step; the step itself
// runs as it would without it.

#include <functional>
#include <optional>
#include <string>

#include "app_context.h"
#include "commands.h"
#include "service_record.h"
#include "step_env.h"

namespace app {

// What a step tells its record line as it runs.
struct StepNotes {
  std::string chosenFile;                        // the file chosen in the step's dialog
  std::optional<platform::Digest> chosenDigest;  // size and SHA-256 of the bytes read from it
  std::string backupWritten;                     // the backup the step wrote
  std::optional<boot::Identification> device;
};

// Runs `step` with the file chosen in its dialog noted (and the device's identification, which
// is then still in the link's receive buffer), then appends the record line. An error that
// leaves `step` is recorded and goes on. `command` is "backup", "upload" or "restore".
void RunRecordedStep(AppContext& context, const char* command,
                     const std::function<boot::Outcome(StepNotes&)>& step);

}  // namespace app

#pragma once
// The window's lines of the service record (service_record.h): each step that talks to the
// device appends one line to service-record.jsonl in the per-user data folder, with the port, its
// USB serial number, what the device said it is, the file chosen or written and how the step
// ended. A line that cannot be written is said in a message box after the step; the step itself
// runs as it would without it.

#include <QDateTime>
#include <string>

#include "app_context.h"
#include "step_env.h"

namespace app {

// The window's service record: service-record.jsonl in the per-user data folder.
std::string ServiceRecordPath(const AppContext& context);

// Appends the record line of a step that began at `started` and took `seconds`, made from its
// report: the port, its USB serial number, the device as it answered, the file given or written
// (a backup with the SHA-256 of its bytes), whether a restore was verified, the trace file written
// (`traceFile`, empty: none), whether the file restored was another device's backup written all
// the same (`otherDevice`) and how the step ended. A step that did not start (the device check
// failed, the user said No) leaves no line. `command` is "backup", "upload" or "restore".
void AppendStepRecord(AppContext& context, const char* command, const boot::StepReport& report,
                      const QDateTime& started, double seconds, const std::string& traceFile,
                      bool otherDevice = false);

}  // namespace app

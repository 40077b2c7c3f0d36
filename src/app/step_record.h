#pragma once
// The window's lines of the service record (service_record.h): each step that talks to the
// device appends one line to service-record.jsonl in the per-user data folder, with the port, its
// USB serial number, what the device said it is, the file chosen or written and how the step
// ended. A line that cannot be written is said in a message box after the step; the step itself
// runs as it would without it.

#include <functional>

#include "app_context.h"
#include "step_env.h"

namespace app {

// Runs `step`, then appends the record line made from its report: the port, its USB serial
// number, the device as it answered, the file given or written and how the step ended. A step
// that did not start (the device check failed, the user said No) leaves no line. `command` is
// "backup", "upload" or "restore". Returns the step's report.
boot::StepReport RunRecordedStep(AppContext& context, const char* command,
                                 const std::function<boot::StepReport()>& step);

}  // namespace app

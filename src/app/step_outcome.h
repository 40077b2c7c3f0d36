#pragma once
// What the window says when a step has ended, beyond the step's own message: after an upload or a
// restore that did not end well, the device's state and what to do next (the trace file with the
// last frames on the wire is boot::WriteTraceFile's); and the step's boxes shown as one.

#include <optional>
#include <string>
#include <vector>

#include "step_report.h"
#include "step_ui.h"

namespace app {

enum class WindowStep { Backup, Upload, Restore };

// The step's name in the service record and the trace file: "backup", "upload", "restore".
const char* StepName(WindowStep step);

// After an upload or a restore that ended Failed or Refused: what the device holds now and what
// to do next, from the state the step left the device in ("Состояние МК: прошивка неполная —
// загрузите прошивку снова."). Empty for every other ending and for the backup.
std::string StateLine(WindowStep step, const boot::StepReport& report);

// The boxes a step showed, as one: their texts one per line, then the `added` lines; an error box
// when any of them was one. Nothing when the step showed none.
std::optional<HeldBox> OneBox(const std::vector<HeldBox>& held,
                              const std::vector<std::string>& added);

}  // namespace app

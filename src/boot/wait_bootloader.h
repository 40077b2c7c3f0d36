#pragma once
// How every step reaches the bootloader: Identify is sent again and again while the user
// reconnects the device's power, until the bootloader answers or the user cancels.

#include <optional>

#include "DL_RS232.h"
#include "clock.h"
#include "commands.h"
#include "message_loop.h"
#include "user_interface.h"

namespace boot {

inline constexpr uint32_t kBetweenWaitsMs = 300;  // pause after each unanswered pass

// Repeats: Identify (with its 100 ms reply time) and the identification read from its reply,
// every failure of either swallowed (no answer, a reply too short to hold the identification, a
// late echo taken for a reply); pending messages handled, the cancel flag tested, the port reopened
// (the named port only, looked for anew), 300 ms pause. The progress window asks the user to
// reconnect the device's power only once an Identify has gone unanswered, and says that the device
// answers when it then does, so a device that answers at once is never the subject of that prompt.
// The progress window is told each unanswered pass and the answer (WaitUnanswered, WaitAnswered).
// The device's identification when the bootloader answered. Nothing when the progress window's
// cancel flag was found set after an unanswered pass, or after the answer: a Cancel handled while
// the answer came in was pressed while the step offered it, so it ends the step too.
std::optional<Identification> WaitForBootloader(dl::TDL_RS& link, platform::Progress& progress,
                                                platform::MessageLoop& messages,
                                                platform::Clock& clock);

}  // namespace boot

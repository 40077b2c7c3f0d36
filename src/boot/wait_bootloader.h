#pragma once
// How every step reaches the bootloader: Identify is sent again and again while the user
// reconnects the device's power, until the bootloader answers or the user cancels.

#include "DL_RS232.h"
#include "clock.h"
#include "message_loop.h"
#include "user_interface.h"

namespace boot {

inline constexpr uint32_t kBetweenWaitsMs = 300;  // pause after each unanswered pass

// Repeats: ReplyTimeout 100 ms, Identify (every error swallowed, nothing shown, and a reply too
// short to hold the identification taken as no answer), pending messages
// handled, the cancel flag tested, the port reopened (the named port only, looked for anew), 300 ms
// pause. True when the bootloader answered: its Identify reply is then in the link's receive
// buffer. False when the progress window's cancel flag was found set after an unanswered pass, or
// after the answer: a Cancel handled while the answer came in was pressed while the step offered
// it, so it ends the step too.
bool WaitForBootloader(dl::TDL_RS& link, platform::Progress& progress,
                       platform::MessageLoop& messages, platform::Clock& clock);

}  // namespace boot

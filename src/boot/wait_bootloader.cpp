#include "wait_bootloader.h"

#include <exception>

#include "commands.h"

namespace boot {

bool WaitForBootloader(dl::TDL_RS& link, platform::Progress& progress,
                       platform::MessageLoop& messages, platform::Clock& clock) {
  for (;;) {
    link.ReplyTimeout = kIdentifyReplyMs;
    try {
      Identify(link);
      // Only a reply with the identification is the bootloader's answer. A device just plugged
      // in may answer so slowly that the echo of the request, a frame of the same address and
      // command, comes where the reply is awaited: that is no answer yet, as a short reply is not.
      // A Cancel pressed while the answer came in still counts; the wait's own end does not.
      if (IdentificationInReply(link.RxBuffer())) return !progress.CancelPressed();
    } catch (const std::exception&) {
      // An unpowered or restarting device does not answer; that is what the wait is for.
    }
    messages.ProcessMessages();
    if (progress.Cancelled()) return false;
    // Reopening finds the port again once it is there: it vanishes while a USB device is unpowered.
    link.SetActive(true);
    clock.SleepMs(kBetweenWaitsMs);
  }
}

}  // namespace boot

#include "wait_bootloader.h"

#include <exception>

#include "commands.h"

namespace boot {

bool WaitForBootloader(dl::TDL_RS& link, platform::Progress& progress,
                       platform::MessageLoop& messages, platform::Clock& clock) {
  for (;;) {
    try {
      Identify(link);
      // A Cancel pressed while the answer came in still counts; the wait's own end does not.
      return !progress.CancelPressed();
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

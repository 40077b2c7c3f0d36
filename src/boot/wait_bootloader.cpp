#include "wait_bootloader.h"

#include <exception>

#include "boot_texts.h"

namespace boot {

std::optional<Identification> WaitForBootloader(dl::TDL_RS& link, platform::Progress& progress,
                                                platform::MessageLoop& messages,
                                                platform::Clock& clock) {
  bool prompted = false;
  for (int pass = 1;; ++pass) {
    try {
      Identify(link);
      const Identification device = ReadIdentification(link);
      if (prompted) progress.SetLabel(texts::kDeviceAnswered);
      progress.WaitAnswered();
      // A Cancel pressed while the answer came in still counts; the wait's own end does not.
      if (progress.CancelPressed()) return std::nullopt;
      return device;
    } catch (const std::exception&) {
      // An unpowered or restarting device does not answer, or not yet sensibly; that is what the
      // wait is for.
    }
    if (!prompted) {
      progress.SetLabel(texts::kReconnectPower);
      prompted = true;
    }
    messages.ProcessMessages();
    progress.WaitUnanswered(pass);
    if (progress.Cancelled()) return std::nullopt;
    // Reopening finds the port again once it is there: it vanishes while a USB device is unpowered.
    link.SetActive(true);
    clock.SleepMs(kBetweenWaitsMs);
  }
}

}  // namespace boot

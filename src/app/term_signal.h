#pragma once
// Ends the program cleanly on SIGTERM and SIGINT (a session ending, Ctrl+C in a terminal): the
// signal is turned into a call on the event loop's thread, where the program closes its main
// window as the user would, so the settings are saved and the port is closed.

#include <functional>
#include <memory>

class QSocketNotifier;

namespace app {

class TermSignalHandler {
 public:
  // `onSignal` runs on the event loop's thread, once per signal received. One object at a time.
  explicit TermSignalHandler(std::function<void()> onSignal);
  // Puts back the default handling of both signals.
  ~TermSignalHandler();
  TermSignalHandler(const TermSignalHandler&) = delete;
  TermSignalHandler& operator=(const TermSignalHandler&) = delete;

 private:
  std::function<void()> onSignal_;
  std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace app

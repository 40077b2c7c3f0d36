#pragma once
// The services of one run against the device on one port, and the link made on them as the window
// makes it: an RS485 line with the request's echo, 100 ms for a reply, 19200 baud, the port closed
// until a step opens it. Only the user's port is known to the link, so that making it probes no
// other port (which would open the device nodes of other stations). While a step waits for the
// device the session looks once per pass whether --wait has run out and, with --port auto,
// whether the device has come back under another path.

#include <memory>
#include <optional>

#include "frame_trace.h"
#include "message_loop.h"
#include "ports/device_finder.h"
#include "ports/port_argument.h"
#include "priority.h"
#include "qt_serial_handle.h"
#include "run/command.h"
#include "run/wait_deadline.h"
#include "step_env.h"

namespace cli {

class DeviceSession {
 public:
  // `reopenInWait`: reopen a closed port on each pass of the wait (the loaders' wait does not).
  DeviceSession(CommandContext& context, const ResolvedPort& port, bool reopenInWait);
  ~DeviceSession();
  DeviceSession(const DeviceSession&) = delete;
  DeviceSession& operator=(const DeviceSession&) = delete;

  // Whether the start-up probe found the port there and free.
  bool PortWasFree() const { return portWasFree_; }
  // Whether a wait for the device ended because --wait ran out.
  bool WaitExpired() const { return expired_; }
  // With --port auto: the device's port as the wait last found it (path and serial number).
  std::optional<platform::UsbSerialPort> Followed() const;

  dl::TracingLink& Link() { return *link_; }
  boot::StepEnv Env(platform::FileSource& files, const std::string& backupDir);

 private:
  bool WaitPass();

  CommandContext& context_;
  int portNumber_;
  bool reopenInWait_;
  platform::QtSerialHandle serial_;
  platform::SteadyClock steady_;
  InterruptibleClock clock_;
  // No window to keep alive and no Qt event that the command line waits for: Ctrl-C comes through
  // the interrupt handler. Handling Qt's events here would only let QSerialPort's read notifier
  // take bytes the link reads from the port itself.
  platform::NoMessageLoop messages_;
  platform::SystemPriority priority_;
  platform::PortTable ports_;
  boot::StepState state_;
  std::optional<DeviceFinder> finder_;
  std::optional<WaitDeadline> deadline_;
  bool expired_ = false;
  bool accessSaid_ = false;
  int passes_ = 0;
  std::unique_ptr<dl::TracingLink> link_;
  bool portWasFree_ = false;
};

}  // namespace cli

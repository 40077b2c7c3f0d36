#include "device_session.h"

#include <unistd.h>

#include <cerrno>

#include "cli_texts.h"
#include "device_step.h"
#include "terminal_safe.h"
#include "thread_ui.h"

namespace cli {
namespace {

constexpr uint8_t kLineModeRs485Echo = 2;
constexpr uint16_t kReplyTimeoutMs = 100;
constexpr uint32_t kStartBaudRate = 19200;
// The line settings the link's start-up gives when its probe finds a free port; given here also
// when it finds none (the device being power-cycled), since the port opened later needs them.
constexpr uint8_t kByteSize = 8;
constexpr uint8_t kParityNone = 0;
constexpr uint8_t kStopBitsTwo = 2;

// The port table with the user's port alone: every other number stands for no path.
platform::PortTable OnlyPort(const ResolvedPort& port) {
  platform::PortTable table;
  for (int n = platform::kFirstPort; n <= platform::kLastPort; ++n) table.Bind(n, "");
  table.Bind(port.number, port.path);
  return table;
}

}  // namespace

void ConfigureServiceLine(dl::TDL_RS& link) {
  link.ByteSize = kByteSize;
  link.Parity = kParityNone;
  link.StopBits = kStopBitsTwo;
  link.SetBaudRate(kStartBaudRate);
  link.SetActive(false);
  link.SetLineMode(kLineModeRs485Echo);
  link.ReplyTimeout = kReplyTimeoutMs;
}

DeviceSession::DeviceSession(CommandContext& context, const ResolvedPort& port, bool reopenInWait)
    : context_(context),
      portNumber_(port.number),
      reopenInWait_(reopenInWait),
      clock_(steady_, context.interrupt.WakeFd(),
             [&ui = context.ui] { return ui.InWaitPhase(); }),
      ports_(OnlyPort(port)) {
  if (context.followed) {
    finder_.emplace(context.usb);
    finder_->Follow(*context.followed);
  }
  if (context.options.waitSeconds) {
    deadline_.emplace(steady_, *context.options.waitSeconds);
  }
  {
    // Making the link reports "no free port" when its probe finds ours absent or held, which is
    // no concern of the command line: it waits for the port the user named.
    QuietUi quiet;
    const ThreadUiScope quietScope(quiet);
    link_ = std::make_unique<TracingLink>(
        dl::LinkPlatform{serial_, clock_, messages_, priority_, ports_}, context.trace);
  }
  portWasFree_ = link_->FreePorts[static_cast<size_t>(port.number)];
  // Opening replaces a port that the start-up probe did not find free with another one; the
  // user's port is the one to use, even when it is absent or held by another program now.
  link_->FreePorts[static_cast<size_t>(port.number)] = true;
  link_->PortNumber = port.number;
  ConfigureServiceLine(*link_);
  context.ui.SetWaitPass([this] { return WaitPass(); });
}

DeviceSession::~DeviceSession() {
  context_.ui.SetWaitPass({});
}

boot::StepEnv DeviceSession::Env(const std::string& backupDir) {
  return boot::StepEnv{*link_, messages_, clock_, context_.usb, state_, backupDir};
}

std::optional<platform::UsbSerialPort> DeviceSession::Followed() const {
  if (!finder_) return std::nullopt;
  platform::UsbSerialPort port;
  port.path = finder_->Path();
  port.serialNumber = finder_->SerialNumber();
  return port;
}

bool DeviceSession::WaitPass() {
  if (finder_) {
    if (const std::optional<std::string> moved = finder_->Moved()) {
      ports_.Bind(portNumber_, *moved);
      context_.ui.Say(texts::kDeviceMovedTo + TerminalSafe(*moved) + ".");
      // The step reopens the port, now on the new path.
      link_->SetActive(false);
    }
  }
  if (reopenInWait_ && !link_->PortOpen) link_->SetActive(true);
  // A device that comes back may come back with a node this user may not open (no udev rule):
  // said once, while the wait goes on (udev may still be setting its group).
  const std::string path = ports_.PathOf(portNumber_);
  if (!link_->PortOpen && !accessSaid_ && ::access(path.c_str(), F_OK) == 0 &&
      ::access(path.c_str(), R_OK | W_OK) != 0) {
    accessSaid_ = true;
    for (const std::string& line : NoAccessText(path, errno)) context_.ui.SayError(line);
  }
  if (deadline_ && deadline_->Passed()) {
    expired_ = true;
    return true;
  }
  return false;
}

}  // namespace cli

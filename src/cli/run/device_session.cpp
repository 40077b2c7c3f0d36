#include "run/device_session.h"

#include <unistd.h>

#include <cerrno>

#include "cli_texts.h"
#include "ports/port_access.h"
#include "step_parts.h"
#include "text_escape.h"

namespace cli {
namespace {

// The port table with the user's port alone: every other number stands for no path.
platform::PortTable OnlyPort(const ResolvedPort& port) {
  platform::PortTable table;
  for (int n = platform::kFirstPort; n <= platform::kLastPort; ++n) table.Bind(n, "");
  table.Bind(port.number, port.path);
  return table;
}

}  // namespace

DeviceSession::DeviceSession(CommandContext& context, const ResolvedPort& port, bool reopenInWait)
    : context_(context),
      portNumber_(port.number),
      reopenInWait_(reopenInWait),
      clock_(steady_, context.interrupt.WakeFd(), [&ui = context.ui] { return ui.InWaitPhase(); }),
      ports_(OnlyPort(port)) {
  if (context.followed) {
    finder_.emplace(context.usb);
    finder_->Follow(*context.followed);
  }
  if (context.options.waitSeconds) {
    deadline_.emplace(steady_, *context.options.waitSeconds);
  }
  // Making the link would report "no free port" when its probe finds ours absent or held, which
  // is no concern of the command line: it waits for the port the user named.
  dl::LinkPlatform platform{serial_, clock_, messages_, priority_, ports_, context.ui};
  platform.sayNoFreePortAtStart = false;
  link_ = std::make_unique<dl::TracingLink>(platform, context.trace);
  portWasFree_ = link_->FreePorts[static_cast<size_t>(port.number)];
  // The user's port is the one to use, even when it is absent or held by another program now.
  link_->UsePort(port.number);
  boot::SetUpStepLine(*link_);
  context.ui.SetWaitPass([this] { return WaitPass(); });
}

DeviceSession::~DeviceSession() {
  context_.ui.SetWaitPass({});
}

boot::StepEnv DeviceSession::Env(platform::FileSource& files, const std::string& backupDir) {
  return boot::StepEnv{*link_, context_.ui,  files,  messages_,
                       clock_, context_.usb, state_, backupDir};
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
      context_.ui.Say(texts::kDeviceMovedTo + platform::TerminalSafe(*moved) + ".");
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
  return context_.waitPass && context_.waitPass(context_, ++passes_);
}

}  // namespace cli

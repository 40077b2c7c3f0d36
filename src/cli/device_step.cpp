#include "device_step.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <exception>
#include <memory>

#include "DL_RS232.h"
#include "IniFls.h"
#include "boot_texts.h"
#include "cli_texts.h"
#include "exit_status.h"
#include "link_error.h"
#include "priority.h"
#include "qt_platform.h"
#include "qt_serial_handle.h"
#include "qt_usb_serial.h"

namespace cli {
namespace {

// The link as the window sets it up for its steps: an RS485 line with the request's echo, 100 ms
// for a reply, 19200 baud, the port closed until a step opens it.
constexpr uint8_t kLineModeRs485Echo = 2;
constexpr uint16_t kReplyTimeoutMs = 100;
constexpr uint32_t kStartBaudRate = 19200;
// The line settings the link's start-up gives when its probe finds a free port; given here also
// when it finds none (the device being power-cycled), since the port opened later needs them.
constexpr uint8_t kByteSize = 8;
constexpr uint8_t kParityNone = 0;
constexpr uint8_t kStopBitsTwo = 2;

// Says nothing: making the link reports "no free port" when its probe finds none, which is no
// concern of the command line, since it uses only the port the user named.
class QuietUi : public platform::UserInterface {
 public:
  void ShowError(const std::string&) override {}
  void ShowInformation(const std::string&) override {}
  int AskConfirmation(const std::string&) override { return platform::kAnswerNo; }
  std::unique_ptr<platform::Progress> CreateProgress() override { return nullptr; }
  std::optional<int> ChoosePort(const std::vector<std::string>&, int) override { return {}; }
  std::optional<double> ChooseBaudRate(uint32_t) override { return {}; }
  std::optional<std::string> ChooseFile(platform::FileKind) override { return {}; }
};

// The services of one step and the link made on them; the link (and with it the port) goes first.
class DeviceSession {
 public:
  DeviceSession(const platform::PortTable& ports, int portNumber, const TerminalUi& ui,
                const InterruptHandler& interrupt)
      : clock_(steady_, interrupt.WakeFd(), [&ui] { return ui.CancelShown(); }), ports_(ports) {
    {
      QuietUi quiet;
      const platform::UiScope quietScope(quiet);
      link_ = std::make_unique<dl::TDL_RS>(
          dl::LinkPlatform{serial_, clock_, messages_, priority_, ports_});
    }
    portWasFree_ = link_->FreePorts[static_cast<size_t>(portNumber)];
    // Opening replaces a port that the start-up probe did not find free with another one; the
    // user's port is the one to use, even when it is absent or held by another program now.
    link_->FreePorts[static_cast<size_t>(portNumber)] = true;
    link_->PortNumber = portNumber;
    link_->ByteSize = kByteSize;
    link_->Parity = kParityNone;
    link_->StopBits = kStopBitsTwo;
    link_->SetBaudRate(kStartBaudRate);
    link_->SetActive(false);
    link_->SetLineMode(kLineModeRs485Echo);
    link_->ReplyTimeout = kReplyTimeoutMs;
  }

  // Whether the start-up probe found the port there and free.
  bool PortWasFree() const { return portWasFree_; }

  boot::StepEnv Env(const std::string& backupDir) {
    return boot::StepEnv{*link_, messages_, clock_, usb_, state_, backupDir};
  }

 private:
  platform::QtSerialHandle serial_;
  platform::SteadyClock steady_;
  InterruptibleClock clock_;
  platform::QtMessageLoop messages_;
  platform::SystemPriority priority_;
  platform::PortTable ports_;
  platform::QtUsbSerialLookup usb_;
  boot::StepState state_;
  std::unique_ptr<dl::TDL_RS> link_;
  bool portWasFree_ = false;
};

// The port map with the window's bindings. The ini file is only read: it is opened only when it
// exists, since opening a missing one creates it.
platform::PortTable LoadPortTable(CommandContext& context) {
  platform::PortTable table;
  const std::string iniPath = WindowIniPath(context.place);
  if (!QFileInfo::exists(QString::fromStdString(iniPath))) return table;
  try {
    const platform::TMIniFile ini(iniPath);
    table.LoadBindings(ini);
  } catch (const std::exception& e) {
    context.ui.Say(texts::kIniUnreadable + iniPath + " (" + e.what() + ").");
  }
  return table;
}

// Names the port used: its number too when the user gave one or the map holds the path. False,
// with the reason shown, when this user may not open it at all.
bool AnnouncePort(TerminalUi& ui, const ResolvedPort& port) {
  ui.Say(port.boundForRun
             ? texts::kPortPrefix + port.path
             : texts::kPortPrefix + ("COM" + std::to_string(port.number)) + " (" + port.path + ")");
  if (::access(port.path.c_str(), F_OK) != 0) {
    ui.Say(texts::kPortPrefix + port.path + texts::kPortAbsentSuffix);
    return true;
  }
  if (::access(port.path.c_str(), R_OK | W_OK) != 0) {
    ui.ShowError(texts::kPortNoAccess + port.path + " (" + std::strerror(errno) + ").");
    if (errno == EACCES) ui.Say(texts::kPortNoAccessHint);
    return false;
  }
  return true;
}

}  // namespace

int RunDeviceStep(CommandContext& context, const DeviceStep& step) {
  TerminalUi& ui = context.ui;
  if (context.interrupt.Received()) {
    ui.SayAfterInterrupt(step.interruptedText(""));
    return kExitInterrupted;
  }
  platform::PortTable table = LoadPortTable(context);
  const ResolvedPort port = ResolvePort(*context.port, table);
  if (!AnnouncePort(ui, port)) return kExitFailed;

  boot::Outcome outcome = boot::Outcome::Failed;
  try {
    DeviceSession session(table, port.number, ui, context.interrupt);
    // A port held by another program (the window, a terminal program) is waited for like an
    // absent one; without a word the user would only see the wait for the device.
    if (!session.PortWasFree() && ::access(port.path.c_str(), F_OK) == 0) {
      ui.Say(texts::kPortPrefix + port.path + texts::kPortBusySuffix);
    }
    boot::StepEnv env = session.Env(step.backupDir);
    outcome = step.run(env);
  } catch (const boot::FileError& e) {
    ui.ShowError(e.what());
    return kExitFileRefused;
  } catch (const std::exception& e) {
    // dl::LinkError carries the link's text for the user; anything else is shown as it is too.
    ui.ShowError(e.what());
    return kExitFailed;
  }

  if (context.interrupt.Received()) {
    switch (outcome) {
      case boot::Outcome::Done:
        ui.SayAfterInterrupt(texts::kInterruptedTooLate);
        break;
      case boot::Outcome::Cancelled:
      case boot::Outcome::NotStarted:
        ui.SayAfterInterrupt(step.interruptedText(ui.LastLabel()));
        return kExitInterrupted;
      case boot::Outcome::Refused:
      case boot::Outcome::Failed:
        break;  // shown already, with its own status
    }
  }
  return StatusOf(outcome);
}

bool CheckReadableFile(TerminalUi& ui, const std::string& path) {
  // The reason, as the system words it; a folder or a device is no file to read.
  std::string reason;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    reason = std::strerror(errno);
  } else if (S_ISDIR(st.st_mode)) {
    reason = std::strerror(EISDIR);
  } else if (!S_ISREG(st.st_mode)) {
    reason = std::strerror(EINVAL);
  } else {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      reason = std::strerror(errno);
    } else {
      char byte = 0;
      if (::read(fd, &byte, 1) < 0) reason = std::strerror(errno);
      ::close(fd);
    }
  }
  if (reason.empty()) return true;
  ui.ShowError(std::string(boot::texts::kCannotReadFile) + path + " (" + reason + ").");
  return false;
}

}  // namespace cli

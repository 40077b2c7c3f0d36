#include "station.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <QFileInfo>
#include <QJsonArray>
#include <QThread>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <initializer_list>
#include <map>
#include <mutex>
#include <optional>

#include "IniFls.h"
#include "boot_texts.h"
#include "cli_texts.h"
#include "dev_watch.h"
#include "device_check.h"
#include "device_step.h"
#include "exit_status.h"
#include "power_cycle.h"
#include "serial_port_node.h"
#include "service_texts.h"
#include "service_visit.h"
#include "station_board.h"
#include "station_firmware.h"
#include "station_texts.h"
#include "station_totals.h"
#include "text_escape.h"
#include "upload.h"

namespace cli {
namespace {

// How often a port given by name is looked at for its device to come or go: a stat() of its path.
constexpr int kPortLookMs = 100;
// How often the USB serial ports are listed for --port auto (each listing walks through sysfs):
// while something changes under /dev (a device comes, goes or is being set up by udev), and
// otherwise, for ports that /dev does not tell of (a pseudo-terminal).
constexpr int kUsbLookMs = 250;
constexpr int kUsbQuietLookMs = 2000;
// How long a change under /dev keeps the ports listed at the quick pace.
constexpr int kUsbSettleMs = 2000;

using SteadyClock = std::chrono::steady_clock;

// What the service record and the start line of --json name every device's run.
constexpr char kCommandName[] = "station";

bool Present(const std::string& path) {
  return ::access(path.c_str(), F_OK) == 0;
}

// The device path of a port named by number (with the window's [Ports] bindings) or by path.
std::string PortPathOf(const PortArgument& port, const ProgramPlace& place) {
  if (!port.number) return port.path;
  platform::PortTable table;
  const std::string ini = WindowIniPath(place);
  if (QFileInfo::exists(QString::fromStdString(ini))) {
    try {
      table.LoadBindings(platform::TMIniFile(ini));
    } catch (const std::exception&) {
      // An unreadable ini file binds nothing: the numbers keep their own paths.
    }
  }
  return table.PathOf(port.number);
}

// Why a named port can never serve a device (said before the station starts), or nothing: a
// number whose ini binding was not taken, or something that is no serial line. Waiting on it
// would show «Ожидаю подключения МК.» for ever, or fail every pass as a device.
std::optional<std::string> UnusablePort(const PortArgument& port, const std::string& path) {
  if (path.empty()) {
    return boot::texts::kPortPrefix + ("COM" + std::to_string(port.number)) +
           boot::texts::kPortNotBound;
  }
  const platform::PortNodeCheck node = platform::CheckPortPath(path);
  if (node.kind == platform::PortNode::kNotSerial) {
    return platform::NotSerialPortText(path, node.reason);
  }
  return std::nullopt;
}

bool IsDevicePort(const platform::UsbSerialPort& port) {
  return port.hasUsbIds && port.vendorId == boot::kDeviceVendorId &&
         port.productId == boot::kDeviceProductId;
}

// What tells two devices on the USB ports apart: the serial number, else the path.
std::string DeviceKey(const platform::UsbSerialPort& port) {
  return port.serialNumber.empty() ? "path " + port.path : "serial " + port.serialNumber;
}

// The device's state as the run left it; nothing when the run did not say (a failure before the
// job could tell), rather than a guess.
const char* StateText(const QString& state) {
  if (state == "firmwareIncomplete") return texts::kVisitStateFirmwareIncomplete;
  if (state == "factorySettings") return texts::kVisitStateFactorySettings;
  if (state == "layoutChanged") return texts::kVisitLayoutState;
  if (state == "settingsIncomplete") return texts::kVisitStateSettingsIncomplete;
  if (state == "untouched") return texts::kVisitStateUntouched;
  return "";
}

// What one device's run tells the station besides its result.
struct DeviceFlags {
  // The station was stopped while the device's step waited for it: nothing was written.
  bool stoppedInWait = false;
  // The device's USB serial number as its port gave it, escaped only where it is shown.
  std::string usbSerial;
};

// The job on one device, as a command that RunOnce runs: its texts, --json lines, trace file and
// service-record line are those of any other command.
class StationJob : public Command {
 public:
  StationJob(const StationOptions& options, std::string firmware, std::vector<uint8_t> bytes,
             DeviceFlags& flags)
      : options_(options),
        firmware_(std::move(firmware)),
        bytes_(std::move(bytes)),
        flags_(flags) {}

  // Never a subcommand of its own.
  CLI::App* Define(CLI::App&) override { return nullptr; }

  int Run(CommandContext& context) const override {
    context.record.firmwareFile = firmware_;
    context.record.firmwareDigest = platform::DigestOf(bytes_);
    context.result.insert("firmware", QString::fromStdString(firmware_));
    int status = kExitFailed;
    if (options_.job == StationJobKind::kUpload) {
      context.result.insert("job", "upload");
      DeviceStep step;
      step.file = NamedFile{firmware_, bytes_};
      step.run = [](boot::StepEnv& env) { return boot::Upload(env); };
      step.interruptedText = UploadInterruptedText;
      const StepRun run = RunDeviceStep(context, std::move(step));
      status = run.status;
      context.result.insert("blocksWritten", static_cast<qint64>(run.report.blocksWritten));
      if (status != kExitDone) {
        context.result.insert("deviceState",
                              run.report.DeviceChanged() ? "firmwareIncomplete" : "untouched");
      }
    } else {
      context.result.insert("job", "service");
      VisitOptions visit;
      visit.firmware = firmware_;
      visit.dir = options_.dir;
      visit.yes = true;
      visit.firmwareBytes = bytes_;
      status = RunServiceVisit(context, visit);
    }
    if (flags_.stoppedInWait && status != kExitDone) status = kExitInterrupted;
    flags_.usbSerial = context.record.usbSerial;
    if (!context.record.usbSerial.empty()) {
      context.result.insert("usbSerial", platform::JsonText(context.record.usbSerial));
    }
    context.result.insert("verdict", status == kExitDone ? "pass" : "fail");
    if (status != kExitDone) {
      // One reason for the verdict line, the result and the record: the job's own when it gave
      // one (a service visit's failed step), else the first error the run showed.
      if (context.record.reason.empty()) context.record.reason = context.ui.FirstError();
      if (!context.result.contains("reason")) {
        context.result.insert("reason", platform::JsonText(context.record.reason));
      }
    }
    return status;
  }

 private:
  const StationOptions& options_;
  std::string firmware_;
  std::vector<uint8_t> bytes_;
  DeviceFlags& flags_;
};

// /dev/null as a stream: the results a device's run would print (the backup's path, which its
// messages say too) have no place among the verdict lines.
class Discard {
 public:
  Discard() : file_(std::fopen("/dev/null", "w")) {}
  ~Discard() {
    if (file_) std::fclose(file_);
  }
  Discard(const Discard&) = delete;
  Discard& operator=(const Discard&) = delete;
  std::FILE* File() const { return file_; }

 private:
  std::FILE* file_;
};

// A pipe that wakes the station's waits at once: for a stop, for a device's run that has ended.
class WakePipe {
 public:
  WakePipe() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) throw std::runtime_error("pipe2 failed");
    read_ = fds[0];
    write_ = fds[1];
  }
  ~WakePipe() {
    ::close(read_);
    ::close(write_);
  }
  WakePipe(const WakePipe&) = delete;
  WakePipe& operator=(const WakePipe&) = delete;
  int ReadFd() const { return read_; }
  void Wake() const {
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(write_, &byte, 1);
  }
  void Drain() const {
    char buffer[64];
    while (::read(read_, buffer, sizeof buffer) > 0) {
    }
  }

 private:
  int read_ = -1;
  int write_ = -1;
};

class Station {
 public:
  Station(const RunSetup& setup, const StationOptions& options, StationBoard& board,
          StationFirmware firmware)
      : setup_(setup),
        options_(options),
        board_(board),
        firmware_(std::move(firmware)),
        interrupt_(*setup.interrupt),
        json_(setup.options.json ? JsonLog(setup.results, {}) : JsonLog()) {}

  int Run(const std::vector<PortArgument>& ports, const std::vector<std::string>& labels) {
    if (ports.size() == 1 && ports.front().automatic) {
      ServeUsbPorts();
    } else {
      std::vector<std::string> paths;
      for (const PortArgument& port : ports) {
        paths.push_back(PortPathOf(port, setup_.place));
        if (const std::optional<std::string> why = UnusablePort(port, paths.back())) {
          board_.Say(*why, TextKind::kError);
          json_.Emit(Event("summary", {{"status", kExitUsage}}));
          return kExitUsage;
        }
      }
      std::vector<std::unique_ptr<QThread>> threads;
      for (size_t i = 0; i < ports.size(); ++i) {
        const PortArgument port = ports[i];
        const std::string label = labels[i];
        const std::string path = paths[i];
        // The serial port, the link and the rest of each device's session are made on the
        // port's thread.
        threads.emplace_back(
            QThread::create([this, port, label, path] { ServePort(label, port, path); }));
        threads.back()->start();
      }
      for (const std::unique_ptr<QThread>& thread : threads) thread->wait();
    }
    return Finish();
  }

 private:
  // True once Ctrl-C or SIGTERM came, or the station was stopped.
  bool Ending() const { return interrupt_.Received() || stopping_; }

  // Waits `ms`, or less when the station ends meanwhile or one of `watched` becomes readable;
  // false when the station ends.
  bool Wait(int ms, std::initializer_list<int> watched = {}) {
    std::vector<pollfd> fds{{interrupt_.WakeFd(), POLLIN, 0}, {stopWake_.ReadFd(), POLLIN, 0}};
    for (const int fd : watched) fds.push_back({fd, POLLIN, 0});
    ::poll(fds.data(), fds.size(), ms);
    return !Ending();
  }

  // Stops the station: no port takes another device, the waits end; devices being written to
  // are finished.
  void Stop(int status) {
    {
      const std::lock_guard<std::mutex> hold(lock_);
      stopStatus_ = status;
    }
    stopping_ = true;
    stopWake_.Wake();
  }

  // One port named by the user, device after device.
  void ServePort(const std::string& label, const PortArgument& port, const std::string& path) {
    Console& console = board_.PortConsole(label);
    while (!Ending()) {
      if (!Present(path)) {
        console.Line(texts::kStationWaiting, TextKind::kNote);
        while (!Present(path)) {
          if (!Wait(kPortLookMs)) return;
        }
      }
      if (!ServeDevice(label, port, std::nullopt, path) || Ending()) return;
      // The same device is never taken twice: the next one is whatever comes after it has gone.
      if (Present(path)) {
        console.Line(texts::kStationStillConnected, TextKind::kNote);
        while (Present(path)) {
          if (!Wait(kPortLookMs)) return;
        }
      }
      console.Line(texts::kStationDeviceGone, TextKind::kNote);
    }
  }

  // --port auto: every USB port with the device's id that appears gets a run of its own; a device
  // that has been done is taken again only after it has gone.
  void ServeUsbPorts() {
    struct Slot {
      std::unique_ptr<QThread> thread;
      std::string label;
      bool stillSaid = false;
    };
    std::map<std::string, Slot> served;
    const DevWatch watch;
    // Made readable by each device's run as it ends: its verdict is followed at once by what its
    // device does next (still connected, or gone).
    const WakePipe finished;
    auto quickUntil = SteadyClock::now() + std::chrono::milliseconds(kUsbSettleMs);
    board_.Say(texts::kStationWaiting, TextKind::kNote);
    for (;;) {
      std::map<std::string, platform::UsbSerialPort> present;
      for (const platform::UsbSerialPort& port : setup_.usb->List()) {
        if (IsDevicePort(port)) present.emplace(DeviceKey(port), port);
      }
      for (auto it = served.begin(); it != served.end();) {
        Slot& slot = it->second;
        if (!slot.thread->isFinished()) {
          ++it;
          continue;
        }
        Console& console = board_.PortConsole(slot.label);
        if (present.count(it->first) == 0) {
          console.Line(texts::kStationDeviceGone, TextKind::kNote);
          it = served.erase(it);
          continue;
        }
        if (!slot.stillSaid && !Ending()) {
          console.Line(texts::kStationStillConnected, TextKind::kNote);
          slot.stillSaid = true;
        }
        ++it;
      }
      if (Ending()) break;
      for (const auto& [key, port] : present) {
        if (served.count(key) != 0) continue;
        Slot& slot = served[key];
        slot.label = port.path;
        const PortArgument argument{0, port.path, false};
        slot.thread.reset(QThread::create([this, argument, port, &finished] {
          ServeDevice(port.path, argument, port, port.path);
          finished.Wake();
        }));
        slot.thread->start();
      }
      const bool quick = watch.Fd() < 0 || SteadyClock::now() < quickUntil;
      if (!Wait(quick ? kUsbLookMs : kUsbQuietLookMs, {watch.Fd(), finished.ReadFd()})) break;
      finished.Drain();
      if (watch.Drain()) quickUntil = SteadyClock::now() + std::chrono::milliseconds(kUsbSettleMs);
    }
    for (auto& [key, slot] : served) slot.thread->wait();
  }

  // Runs the job on the device that has come to `port`. False when the station must stop before
  // it: the firmware is no longer the one expected.
  bool ServeDevice(const std::string& label, const PortArgument& port,
                   const std::optional<platform::UsbSerialPort>& followed,
                   const std::string& path) {
    Console& console = board_.PortConsole(label);
    std::optional<std::vector<uint8_t>> bytes = firmware_.ForDevice(
        [&console](const std::string& text) { console.Line(text, TextKind::kError); });
    if (!bytes) {
      Stop(kExitFileRefused);
      return false;
    }
    DeviceFlags flags;
    const StationJob job(options_, firmware_.Path(), std::move(*bytes), flags);
    const Discard discard;
    RunSetup run = setup_;
    run.command = &job;
    run.commandName = kCommandName;
    run.port = port;
    run.followed = followed;
    run.ui.console = &console;
    run.ui.messagesOnTerminal = false;
    run.results = discard.File() ? discard.File() : setup_.results;
    run.tracePrefix = label + ": ";
    if (setup_.options.json) run.ui.json = JsonLog(setup_.results, label);
    run.waitPass = [this, &flags, path](CommandContext& context, int pass) {
      // A stopped station lets a device go that waits with nothing written yet; a service visit
      // that waits to write the settings back (its firmware is new, its settings the factory's)
      // is finished.
      if (stopping_ && context.record.fileRestored.empty()) {
        flags.stoppedInWait = true;
        context.ui.SayError(texts::kInterruptedBeforeWriting);
        return true;
      }
      if (pass != 1 || options_.powerCycle.empty()) return false;
      context.ui.Say(texts::kStationPowerCycle + options_.powerCycle);
      const PowerCycleResult cycled = RunPowerCycle(options_.powerCycle, path);
      if (cycled.done) return false;
      context.ui.SayError(cycled.failure);
      return true;
    };
    const RunResult result = RunOnce(run);

    DeviceVerdict verdict;
    verdict.pass = result.status == kExitDone;
    verdict.port = label;
    verdict.serial = flags.usbSerial;
    verdict.seconds = result.seconds;
    if (!verdict.pass) {
      verdict.reason = result.fields.value("reason").toString().toStdString();
      if (verdict.reason.empty()) verdict.reason = result.summary;
      verdict.state = StateText(result.fields.value("deviceState").toString());
    }
    Count(verdict, result.status);
    return true;
  }

  // Adds a device to the totals and shows its verdict and the totals.
  void Count(const DeviceVerdict& verdict, int status) {
    const std::lock_guard<std::mutex> hold(lock_);
    (verdict.pass ? totals_.passed : totals_.failed) += 1;
    totals_.seconds.push_back(verdict.seconds);
    if (status == kExitInterrupted) interruptedDevice_ = true;
    board_.Verdict(VerdictLine(verdict, false), VerdictLine(verdict, true));
    board_.Totals(totals_.Text());
    json_.Emit(Event("totals", TotalsFields()));
  }

  QJsonObject TotalsFields() const {
    QJsonObject fields{
        {"devices", totals_.Devices()}, {"passed", totals_.passed}, {"failed", totals_.failed}};
    if (const std::optional<double> yield = totals_.YieldPercent()) {
      fields.insert("yieldPercent", qRound(*yield * 10) / 10.0);
    }
    if (const std::optional<double> median = totals_.MedianSeconds()) {
      fields.insert("medianSeconds", qRound(*median * 1000) / 1000.0);
    }
    return fields;
  }

  int Finish() {
    const std::lock_guard<std::mutex> hold(lock_);
    const int status = stopStatus_ != 0     ? stopStatus_
                       : interruptedDevice_ ? kExitInterrupted
                       : totals_.failed > 0 ? kExitFailed
                                            : kExitDone;
    board_.Final(totals_.FinalLine());
    QJsonObject fields = TotalsFields();
    fields.insert("status", status);
    json_.Emit(Event("summary", fields));
    return status;
  }

  const RunSetup& setup_;
  const StationOptions& options_;
  StationBoard& board_;
  const StationFirmware firmware_;
  const InterruptHandler& interrupt_;
  const JsonLog json_;
  std::atomic<bool> stopping_{false};
  WakePipe stopWake_;
  std::mutex lock_;
  StationTotals totals_;
  bool interruptedDevice_ = false;
  int stopStatus_ = 0;
};

// The verdicts' first word in colour only on a terminal that shows it.
bool ColourOn(std::FILE* stream) {
  const char* term = std::getenv("TERM");
  return ::isatty(::fileno(stream)) != 0 && term && std::string(term) != "dumb" &&
         std::getenv("NO_COLOR") == nullptr;
}

}  // namespace

int RunStation(const RunSetup& setup, const std::vector<PortArgument>& ports,
               const std::vector<std::string>& labels, const StationOptions& options) {
  StationBoard::Setup boardSetup;
  boardSetup.messages = setup.ui.messages;
  boardSetup.statusLine = setup.ui.messagesOnTerminal && !setup.options.trace;
  boardSetup.terminalColumns = setup.ui.terminalColumns;
  boardSetup.quiet = setup.options.quiet;
  boardSetup.results = setup.results;
  boardSetup.json = setup.options.json;
  boardSetup.colour = !setup.options.json && ColourOn(setup.results);
  StationBoard board(boardSetup);
  const JsonLog json = setup.options.json ? JsonLog(setup.results, {}) : JsonLog();

  std::optional<StationFirmware> firmware = StationFirmware::Load(
      options.firmware, options.expectSha256,
      [&board](const std::string& text) { board.Say(text, TextKind::kError); });
  if (!firmware) {
    json.Emit(Event("summary", {{"status", kExitFileRefused}}));
    return kExitFileRefused;
  }
  const std::string& from = firmware->ExpectedFrom();
  board.Say(texts::kStationFirmware + firmware->Path() + texts::kStationDigestWord +
                firmware->Sha256() +
                (from.empty() ? texts::kStationDigestUnchecked
                 : from == texts::kStationDigestFromOptionName
                     ? texts::kStationDigestFromOption
                     : texts::kStationDigestFromFile + from + ")"),
            TextKind::kNote);
  board.Say(
      options.job == StationJobKind::kUpload ? texts::kStationJobUpload : texts::kStationJobService,
      TextKind::kNote);
  const bool automatic = ports.size() == 1 && ports.front().automatic;
  std::string portList;
  for (const std::string& label : labels) portList += (portList.empty() ? "" : ", ") + label;
  board.Say(automatic ? std::string(texts::kStationAutoPorts) : texts::kStationPorts + portList,
            TextKind::kNote);
  board.Say(texts::kStationHowToEnd, TextKind::kNote);
  QJsonArray portArray;
  for (const std::string& label : labels) portArray.append(QString::fromStdString(label));
  json.Emit(
      Event("station", {{"firmware", QString::fromStdString(firmware->Path())},
                        {"sha256", QString::fromStdString(firmware->Sha256())},
                        {"expectedFrom", QString::fromStdString(from)},
                        {"job", options.job == StationJobKind::kUpload ? "upload" : "service"},
                        {"ports", portArray}}));

  Station station(setup, options, board, std::move(*firmware));
  return station.Run(ports, labels);
}

}  // namespace cli

#include "station/station.h"

#include <unistd.h>

#include <QJsonArray>
#include <cstdlib>
#include <mutex>
#include <optional>

#include "boot_texts.h"
#include "port_table.h"
#include "ports/port_map.h"
#include "run/exit_status.h"
#include "run/port_run.h"
#include "serial_port_node.h"
#include "station/power_cycle.h"
#include "station/station_board.h"
#include "station/station_firmware.h"
#include "station/station_job.h"
#include "station/station_loop.h"
#include "station/station_texts.h"
#include "station/station_totals.h"
#include "visit/service_texts.h"
#include "visit/service_visit.h"

namespace cli {
namespace {

// What the service record and the start line of --json name every device's run.
constexpr char kCommandName[] = "station";

// The device path of a port named by number (with the window's [Ports] bindings) or by path.
std::string PortPathOf(const PortArgument& port, const ProgramPlace& place) {
  // An unreadable ini file binds nothing: the numbers keep their own paths.
  return port.number ? ReadPortMap(place).table.PathOf(port.number) : port.path;
}

// Why a named port can never serve a device (said before the station starts), or nothing: a
// number whose ini binding was not taken, or something that is no serial line. Waiting on it
// would show «Ожидаю подключения МК.» for ever, or fail every pass as a device.
std::optional<std::string> UnusablePort(const PortArgument& port, const std::string& path) {
  if (path.empty()) {
    return boot::texts::kPortPrefix + platform::PortName(port.number) + boot::texts::kPortNotBound;
  }
  const platform::PortNodeCheck node = platform::CheckPortPath(path);
  if (node.kind == platform::PortNode::kNotSerial) {
    return platform::NotSerialPortText(path, node.reason);
  }
  return std::nullopt;
}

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

class Station {
 public:
  Station(const RunSetup& setup, const StationOptions& options, StationBoard& board,
          StationFirmware firmware)
      : setup_(setup),
        options_(options),
        board_(board),
        firmware_(std::move(firmware)),
        json_(setup.options.json ? JsonLog(setup.results, {}) : JsonLog()),
        loop_(
            *setup.interrupt, board, setup.usb,
            [this](const std::string& label, const PortArgument& port,
                   const std::optional<platform::UsbSerialPort>& followed,
                   const std::string& path) { return ServeDevice(label, port, followed, path); }) {}

  int Run(const std::vector<PortArgument>& ports, const std::vector<std::string>& labels) {
    if (ports.size() == 1 && ports.front().automatic) {
      loop_.ServeUsbPorts();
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
      loop_.ServePorts(ports, labels, paths);
    }
    return Finish();
  }

 private:
  // Stops the station with `status`: no port takes another device; devices being written to are
  // finished.
  void Stop(int status) {
    {
      const std::lock_guard<std::mutex> hold(lock_);
      stopStatus_ = status;
    }
    loop_.Stop();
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
      if (loop_.Stopping() && context.record.fileRestored.empty()) {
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
      if (result.deviceState) verdict.state = VisitStateText(*result.deviceState);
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
  const JsonLog json_;
  std::mutex lock_;
  StationTotals totals_;
  bool interruptedDevice_ = false;
  int stopStatus_ = 0;
  // Last: its threads call ServeDevice, which uses the members above.
  StationLoop loop_;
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

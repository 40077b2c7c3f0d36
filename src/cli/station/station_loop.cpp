#include "station/station_loop.h"

#include <poll.h>
#include <unistd.h>

#include <QThread>
#include <chrono>
#include <map>
#include <memory>

#include "device_check.h"
#include "station/dev_watch.h"
#include "station/station_texts.h"
#include "terminal/interrupt.h"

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

bool Present(const std::string& path) {
  return ::access(path.c_str(), F_OK) == 0;
}

// What tells two devices on the USB ports apart: the serial number, else the path.
std::string DeviceKey(const platform::UsbSerialPort& port) {
  return port.serialNumber.empty() ? "path " + port.path : "serial " + port.serialNumber;
}

}  // namespace

StationLoop::StationLoop(const InterruptHandler& interrupt, StationBoard& board,
                         const platform::UsbSerialLookup* usb, Serve serve)
    : interrupt_(interrupt), board_(board), usb_(usb), serve_(std::move(serve)) {}

bool StationLoop::Ending() const {
  return interrupt_.Received() || stopping_;
}

bool StationLoop::Wait(int ms, std::initializer_list<int> watched) {
  std::vector<pollfd> fds{{interrupt_.WakeFd(), POLLIN, 0}, {stopWake_.ReadFd(), POLLIN, 0}};
  for (const int fd : watched) fds.push_back({fd, POLLIN, 0});
  ::poll(fds.data(), fds.size(), ms);
  return !Ending();
}

void StationLoop::Stop() {
  stopping_ = true;
  stopWake_.Wake();
}

void StationLoop::ServePorts(const std::vector<PortArgument>& ports,
                             const std::vector<std::string>& labels,
                             const std::vector<std::string>& paths) {
  std::vector<std::unique_ptr<QThread>> threads;
  for (size_t i = 0; i < ports.size(); ++i) {
    const PortArgument port = ports[i];
    const std::string label = labels[i];
    const std::string path = paths[i];
    // The serial port, the link and the rest of each device's session are made on the port's
    // thread.
    threads.emplace_back(
        QThread::create([this, port, label, path] { ServePort(label, port, path); }));
    threads.back()->start();
  }
  for (const std::unique_ptr<QThread>& thread : threads) thread->wait();
}

void StationLoop::ServePort(const std::string& label, const PortArgument& port,
                            const std::string& path) {
  Console& console = board_.PortConsole(label);
  while (!Ending()) {
    if (!Present(path)) {
      console.Line(texts::kStationWaiting, TextKind::kNote);
      while (!Present(path)) {
        if (!Wait(kPortLookMs)) return;
      }
    }
    if (!serve_(label, port, std::nullopt, path) || Ending()) return;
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

void StationLoop::ServeUsbPorts() {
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
    for (const platform::UsbSerialPort& port : boot::DevicePorts(*usb_)) {
      present.emplace(DeviceKey(port), port);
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
        serve_(port.path, argument, port, port.path);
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

}  // namespace cli

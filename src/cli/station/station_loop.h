#pragma once
// The station's device loop: it waits for a device on each port (one thread per port named) or,
// under --port auto, on any USB port with the device's id as it appears (one thread per device),
// hands each device to the job, then waits for that device to go before it takes the next one
// there. What is done with a device, and what is counted, is the caller's (`Serve`).

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ports/port_argument.h"
#include "station/station_board.h"
#include "station/wake_pipe.h"
#include "usb_serial.h"

namespace cli {

class InterruptHandler;

class StationLoop {
 public:
  // Runs the job on the device that has come to `port` (`label` as shown, `followed` the USB port
  // found under --port auto, `path` its device path). False when the station must stop.
  using Serve = std::function<bool(const std::string& label, const PortArgument& port,
                                   const std::optional<platform::UsbSerialPort>& followed,
                                   const std::string& path)>;

  StationLoop(const InterruptHandler& interrupt, StationBoard& board,
              const platform::UsbSerialLookup* usb, Serve serve);

  // Serves each named port (`labels` as shown, `paths` their device paths) until the station ends.
  void ServePorts(const std::vector<PortArgument>& ports, const std::vector<std::string>& labels,
                  const std::vector<std::string>& paths);
  // --port auto: every USB port with the device's id that appears gets a run of its own; a device
  // that has been done is taken again only after it has gone.
  void ServeUsbPorts();

  // Stops the loop: no port takes another device, the waits end; devices being written to are
  // finished by their runs.
  void Stop();
  // True once Stop was called (Ctrl-C and SIGTERM are the interrupt's).
  bool Stopping() const { return stopping_; }

 private:
  // True once Ctrl-C or SIGTERM came, or the station was stopped.
  bool Ending() const;
  // Waits `ms`, or less when the station ends meanwhile or one of `watched` becomes readable;
  // false when the station ends.
  bool Wait(int ms, std::initializer_list<int> watched = {});
  // One port named by the user, device after device.
  void ServePort(const std::string& label, const PortArgument& port, const std::string& path);

  const InterruptHandler& interrupt_;
  StationBoard& board_;
  const platform::UsbSerialLookup* usb_;
  const Serve serve_;
  std::atomic<bool> stopping_{false};
  WakePipe stopWake_;
};

}  // namespace cli

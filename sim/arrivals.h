#pragma once
// Devices that leave and come back, as on a production station where one device after another is
// plugged in, served and unplugged (--arrivals N). Each arrival is a new device made from the
// options, with a serial number of its own (SIM0001, SIM0002, ...), on a new pseudo-terminal: the
// "pty:" line is printed again, followed by "serial: SERIAL", and the --link symlink is made
// again. A device leaves on SIGUSR1, or once the host has been silent for --leave-idle: its
// stores are dumped into DIR/N (with --dump DIR), its pty is closed and the link removed, so
// that the host's port vanishes, and "left: SERIAL" is printed. The next device arrives --away ms
// later; after the last one the program waits, with no device, for its stop signal.

#include <cstdint>
#include <iosfwd>
#include <string>

#include "device.h"
#include "frame_log.h"
#include "options.h"
#include "pty_server.h"

namespace sim {

// "SIM0001": the serial number of arrival `arrival` (from 1).
std::string ArrivalSerial(const ArrivalOptions& arrivals, uint32_t arrival);

// The device of arrival `arrival`: the options' device, with the --fault rules only when
// --fault-arrivals names that arrival (or names none).
DeviceOptions ArrivalDevice(const ServerOptions& options, uint32_t arrival);

// Serves options.arrivals.count devices in turn until SIGTERM, SIGINT or SIGHUP; `config` as for
// ServeOnPty (its dump folder gets one subfolder per arrival). `log` receives the frame log of
// every device and an EVT line at each arrival and departure. Returns the exit status.
int ServeArrivals(const ServerOptions& options, const MonotonicMs& clock,
                  const PtyServerConfig& config, const FrameLogSink& log, std::ostream& out,
                  std::ostream& err);

}  // namespace sim

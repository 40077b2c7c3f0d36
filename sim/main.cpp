// pic32boot-sim: the PIC32 device's serial bootloader, simulated on a pseudo-terminal (or on an
// existing serial device, --tty).

#include <fstream>
#include <iostream>

#include "arrivals.h"
#include "dump.h"
#include "options.h"
#include "pic32boot_version.h"
#include "pty_server.h"
#include "rom_file.h"
#include "settings_layout.h"

namespace {

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

int Fail(int status, const std::string& message) {
  std::cerr << "pic32boot-sim: " << message << '\n';
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  const sim::MonotonicMs clock;
  sim::ServerOptions options;
  std::string error;
  if (!sim::ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc), options, error)) {
    return Fail(kExitUsage, error);
  }
  if (options.help) {
    std::cout << sim::UsageText();
    return 0;
  }
  if (options.showVersion) {
    std::cout << "pic32boot-sim " << PIC32BOOT_VERSION << '\n';
    return 0;
  }
  const sim::DeviceOptions& device = options.device;
  if (!options.makeRomPath.empty()) {
    if (!sim::WriteRomFile(options.makeRomPath, device.deviceType, device.deviceVersion,
                           options.romBlocks, options.romBase, device.seed, &error)) {
      return Fail(kExitFailure, error);
    }
    return 0;
  }
  if (!options.settingsPath.empty() &&
      !sim::LoadSettingsImage(options.settingsPath, options.device.settingsImage, error)) {
    return Fail(kExitFailure, error);
  }

  // Checked at start-up, so that a bad folder is reported before a session and not after it.
  if (!options.dumpDir.empty() && !sim::PrepareDumpDir(options.dumpDir, error)) {
    return Fail(kExitFailure, "--dump: " + error);
  }

  std::ofstream log;
  if (!options.logPath.empty()) {
    log.open(options.logPath, std::ios::out | std::ios::trunc);
    if (!log) return Fail(kExitFailure, "cannot open log file " + options.logPath);
  }
  sim::PtyServerConfig config;
  config.linkPath = options.linkPath;
  config.dumpDir = options.dumpDir;
  sim::FrameLogSink frameLog;
  if (log.is_open()) {
    // Flushed by the check below after every write from the host, once what was due at once has
    // gone to the pty: a test can wait for a line to appear, and the file write does not delay
    // the echo and an immediate reply.
    frameLog = [&log](const std::string& line) { log << line << '\n'; };
    // A log that can no longer be written would silently lose the session's record: stop then.
    config.check = [&log, &options](std::string& failure) {
      log.flush();
      if (log) return true;
      failure = "cannot write log file " + options.logPath;
      return false;
    };
  }
  if (options.arrivals.count != 0) {
    return sim::ServeArrivals(options, clock, config, frameLog, std::cout, std::cerr);
  }
  sim::Device simulated(options.device);
  if (frameLog) simulated.SetFrameLog(frameLog);
  if (!options.ttyPath.empty()) {
    return sim::ServeOnTty(simulated, clock, config, options.ttyPath, std::cout, std::cerr);
  }
  return sim::ServeOnPty(simulated, clock, config, std::cout, std::cerr);
}

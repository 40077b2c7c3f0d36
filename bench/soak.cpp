// Fault soak: full service cycles (backup, upload, restore with the read-back of `restore
// --verify`) against the simulated device while it injects faults into its replies (dropped
// replies, wrong checksums, busy replies, replies stopped midway, missing echo) at about 1 % and
// about 10 % of the requests, with fixed seeds. The steps are the boot:: functions of the window
// and pic32boot-cli, run in-process on a virtual clock (bench/memory_station.h). After every step
// the device's memories are compared with what the step reported, so that a wrong success is
// counted as a silent corruption.
//
// Then, end to end: pic32boot-sim is killed with SIGKILL while pic32boot-cli uploads into it on
// its pseudo-terminal, and the time the CLI takes to end, its exit status and its message are
// printed.
//
// Usage: bench_soak [CYCLES_PER_RATE] [--no-kill]
// Exit status 0 when there were no silent corruptions, every failure was clean and the CLI ended
// with a link error after the kill; 1 otherwise.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "file_io.h"
#include "memory_station.h"
#include "processes.h"
#include "rom_file.h"
#include "settings_layout.h"

namespace {

using bench::StepResult;

constexpr uint32_t kBlocks = 8;  // blocks of the firmware uploaded in each cycle
constexpr uint32_t kOldFirmwareSeed = 11;
constexpr uint32_t kNewFirmwareSeed = 12;
constexpr size_t kProblemsShown = 10;

// The fault kinds injected, each at a fifth of the rate, so that about `rate` of the requests are
// hit by one of them.
const sim::FaultKind kKinds[] = {sim::FaultKind::kDrop, sim::FaultKind::kCorrupt,
                                 sim::FaultKind::kBusy, sim::FaultKind::kTruncate,
                                 sim::FaultKind::kNoEcho};

struct Totals {
  int cycles = 0;
  uint64_t requestsHandled = 0;
  uint64_t faultedRequests = 0;
  std::map<std::string, uint64_t> faultKinds;
  bench::LinkCounts link;
  int completed = 0;
  int failedCleanly = 0;
  std::map<std::string, int> failedIn;  // failed cleanly, by step
  int failedOtherwise = 0;              // a failure not reported, port left open, file left, ...
  int silentCorruptions = 0;
  std::vector<std::string> problems;
  double virtualSeconds = 0;
};

void Problem(Totals& totals, int cycle, const std::string& what) {
  if (totals.problems.size() < kProblemsShown) {
    totals.problems.push_back("cycle " + std::to_string(cycle) + ": " + what);
  }
}

// Every block of `memory` holds what it held before or the new image's block, and no other
// block was written.
bool BlocksOldOrNew(const std::map<uint32_t, std::vector<uint8_t>>& memory,
                    const std::map<uint32_t, std::vector<uint8_t>>& before,
                    const std::map<uint32_t, std::vector<uint8_t>>& image) {
  for (const auto& [address, bytes] : memory) {
    const auto old = before.find(address);
    const auto fresh = image.find(address);
    const bool isOld = old != before.end() && old->second == bytes;
    const bool isNew = fresh != image.end() && fresh->second == bytes;
    if (!isOld && !isNew) return false;
  }
  return true;
}

std::vector<uint8_t> WithResetMarker(std::vector<uint8_t> settings) {
  std::copy(std::begin(sim::kResetMarker), std::end(sim::kResetMarker),
            settings.begin() + sim::kResetMarkerAddress);
  return settings;
}

// After a restore that failed: the entries reported written hold the file's bytes, every other
// entry its old bytes or the file's (the one being written when the failure came), and nothing
// outside the entries changed.
bool RestoreFailureConsistent(const std::vector<uint8_t>& memory,
                              const std::vector<uint8_t>& before,
                              const std::vector<uint8_t>& expected,
                              const std::vector<boot::WrittenEntry>& written) {
  std::vector<bool> inEntry(memory.size(), false);
  const std::vector<sim::FatEntry> entries = sim::ReadFat(before);
  for (size_t i = 0; i < entries.size(); ++i) {
    const auto from = static_cast<std::ptrdiff_t>(entries[i].address);
    const auto to = from + entries[i].length;
    const bool same = std::equal(memory.begin() + from, memory.begin() + to, before.begin() + from);
    const bool done =
        std::equal(memory.begin() + from, memory.begin() + to, expected.begin() + from);
    bool reported = false;
    for (const boot::WrittenEntry& w : written) reported = reported || w.number == int(i + 1);
    if (reported ? !done : !(same || done)) return false;
    std::fill(inEntry.begin() + from, inEntry.begin() + to, true);
  }
  for (size_t k = 0; k < memory.size(); ++k) {
    if (!inEntry[k] && memory[k] != before[k]) return false;
  }
  return true;
}

// A failed step failed cleanly when the user was told (non-zero status, an error text), the port
// is closed, the device's memories are consistent with what was reported, and no file was left.
bool CleanFailure(const StepResult& r, bool memoryConsistent, bool noStrayFile) {
  return r.FailureReported() && !r.portOpenAfter && memoryConsistent && noStrayFile;
}

void Cycle(int cycle, double rate, uint32_t seed, const std::string& romPath,
           const std::map<uint32_t, std::vector<uint8_t>>& oldFirmware,
           const std::map<uint32_t, std::vector<uint8_t>>& newFirmware, Totals& totals) {
  const bench::TempFolder backups("pic32soak_backups_");
  sim::DeviceOptions options;
  options.powerDelayMs = 0;
  options.seed = seed * 100000 + static_cast<uint32_t>(cycle);
  options.settingsImage = bench::CustomerSettings(options.fatVersion, options.seed);
  for (sim::FaultKind kind : kKinds) {
    sim::FaultRule rule;
    rule.kind = kind;
    rule.rate = rate / std::size(kKinds);
    options.faults.push_back(rule);
  }
  bench::Station station(options, backups.Path());
  sim::Device& device = station.device->device;
  device.ProgramMemory() = oldFirmware;
  ++totals.cycles;

  // Counted however the cycle ends.
  struct Tally {
    Totals& totals;
    bench::Station& station;
    ~Tally() {
      totals.requestsHandled += station.device->device.HandledRequests();
      totals.faultedRequests += station.device->faultedRequests;
      for (const auto& [name, n] : station.device->faultKinds) totals.faultKinds[name] += n;
      totals.link.requests += station.link->counts.requests;
      totals.link.exchanges += station.link->counts.exchanges;
      totals.link.failedExchanges += station.link->counts.failedExchanges;
      totals.virtualSeconds += (station.clock.TickMs() - 5000) / 1000.0;
    }
  } tally{totals, station};

  const auto failed = [&](const char* step, const StepResult& r, bool memoryConsistent,
                          bool noStrayFile) {
    if (CleanFailure(r, memoryConsistent, noStrayFile)) {
      ++totals.failedCleanly;
      ++totals.failedIn[step];
    } else {
      ++totals.failedOtherwise;
      Problem(totals, cycle,
              std::string(step) + " failed uncleanly: status " + std::to_string(r.ExitStatus()) +
                  (r.error.empty() ? ", no error shown" : "") +
                  (r.portOpenAfter ? ", port left open" : "") +
                  (memoryConsistent ? "" : ", device memory not as reported") +
                  (noStrayFile ? "" : ", a file left behind"));
    }
  };

  // Step 1: the backup must hold exactly the device's settings pages 1 to 127.
  station.PowerCycle();
  const std::vector<uint8_t> settings0 = device.SettingsMemory();
  std::string backupPath;
  const StepResult backup = station.Backup(&backupPath);
  const bool settingsKept =
      device.SettingsMemory() == settings0 && device.ProgramMemory() == oldFirmware;
  if (!backup.Succeeded()) {
    return failed("backup", backup, settingsKept, backups.Names().empty());
  }
  const std::vector<uint8_t> expectedFile =
      boot::BuildSettingsFile(device.Options().deviceVersion,
                              std::vector<uint8_t>(settings0.begin() + boot::kImageStartAddress,
                                                   settings0.begin() + sim::kSettingsMemorySize));
  if (platform::ReadUserFile(backupPath, boot::kSettingsFileMaxBytes).bytes != expectedFile ||
      !settingsKept) {
    ++totals.silentCorruptions;
    return Problem(totals, cycle, "backup reported success, file differs from the device");
  }

  // Step 2: the upload must leave the new firmware and the reset marker.
  station.PowerCycle();
  const StepResult upload = station.Upload(romPath);
  const bool oneFile = backups.Names().size() == 1;
  const std::vector<uint8_t> marked = WithResetMarker(settings0);
  if (!upload.Succeeded()) {
    const bool consistent =
        BlocksOldOrNew(device.ProgramMemory(), oldFirmware, newFirmware) &&
        (device.SettingsMemory() == settings0 || device.SettingsMemory() == marked);
    return failed("upload", upload, consistent, oneFile);
  }
  if (device.ProgramMemory() != newFirmware || device.SettingsMemory() != marked) {
    ++totals.silentCorruptions;
    return Problem(totals, cycle, "upload reported success, device memory differs");
  }

  // Step 3: the technician reconnects the device (the marker brings back the factory settings),
  // then restores the backup; the restore must write the file's entries.
  station.PowerCycle();
  const std::vector<uint8_t> before = device.SettingsMemory();
  const std::optional<boot::SettingsFile> file = boot::ParseSettingsFile(expectedFile);
  const std::vector<uint8_t> expected = bench::RestoredSettings(before, *file);
  std::vector<boot::WrittenEntry> written;
  const StepResult restore = station.Restore(backupPath, written);
  if (!restore.Succeeded()) {
    return failed("restore", restore,
                  RestoreFailureConsistent(device.SettingsMemory(), before, expected, written),
                  backups.Names().size() == 1);
  }
  if (device.SettingsMemory() != expected || device.ProgramMemory() != newFirmware) {
    ++totals.silentCorruptions;
    return Problem(totals, cycle, "restore reported success, device settings differ");
  }
  boot::VerifyReport report;
  const StepResult verify = station.Verify(written, report);
  const bool unchanged = device.SettingsMemory() == expected;
  if (!verify.Succeeded()) return failed("verify", verify, unchanged, backups.Names().size() == 1);
  if (!unchanged) {
    ++totals.silentCorruptions;
    return Problem(totals, cycle, "verify reported success, device settings differ");
  }
  ++totals.completed;
}

// ---- The device killed during an upload, end to end ----

std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

size_t CountOf(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Waits until the file `path` in `folder` holds `count` lines with `what`, looking again whenever
// a file in the folder changes (inotify); false when that has not come within `timeoutMs`.
bool WaitForLines(const std::string& folder, const std::string& path, const std::string& what,
                  size_t count, int timeoutMs) {
  const int watch = inotify_init1(IN_CLOEXEC);
  if (watch < 0 || inotify_add_watch(watch, folder.c_str(), IN_MODIFY | IN_CREATE) < 0) {
    if (watch >= 0) close(watch);
    return false;
  }
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  bool reached = false;
  for (;;) {
    if (CountOf(ReadText(path), what) >= count) {
      reached = true;
      break;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end - std::chrono::steady_clock::now());
    pollfd changed{watch, POLLIN, 0};
    if (left.count() <= 0 || poll(&changed, 1, static_cast<int>(left.count())) <= 0) break;
    char events[4096];
    [[maybe_unused]] const ssize_t n = read(watch, events, sizeof events);
  }
  close(watch);
  return reached;
}

// True when the CLI ended with status 1 and a link error within a few seconds of the kill.
bool KillDuringUpload() {
  constexpr uint32_t kRomBlocks = 32;
  constexpr size_t kKillAfterBlocks = 4;
  constexpr int kGiveUpMs = 30000;
  const bench::TempFolder folder("pic32soak_kill_");
  const std::string rom = folder.Path() + "/firmware.rom";
  const std::string log = folder.Path() + "/frames.log";
  std::string error;
  if (!sim::WriteRomFile(rom, 7, 0x8102, kRomBlocks, sim::kDefaultBaseAddress, kNewFirmwareSeed,
                         &error)) {
    std::printf("cannot write %s: %s\n", rom.c_str(), error.c_str());
    return false;
  }
  bench::Simulator simulator({PIC32BOOT_SIM_PATH, "--power-delay", "0", "--log", log},
                             folder.Path() + "/sim.err", false);
  const std::string pty = simulator.Pty();
  if (pty.empty()) {
    std::printf("pic32boot-sim did not start (see %s/sim.err)\n", folder.Path().c_str());
    return false;
  }
  const std::string cliErr = folder.Path() + "/cli.err";
  const int cliOut = open((folder.Path() + "/cli.out").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC,
                          0600);
  bench::Process cli({PIC32BOOT_CLI_PATH, "--port", pty, "--wait", "20", "--trace-dir",
                      folder.Path(), "upload", rom},
                     cliOut, cliErr);
  close(cliOut);

  // Killed once the device has been asked to program a few blocks: the frame log shows each
  // ProgramBlock request (length 0A, command 14).
  const std::string programBlock = "H>D 0A FC 01 00 14";
  if (!WaitForLines(folder.Path(), log, programBlock, kKillAfterBlocks, kGiveUpMs)) {
    std::printf("the upload did not reach block %zu\n", kKillAfterBlocks);
    return false;
  }
  const size_t blocks = CountOf(ReadText(log), programBlock);
  simulator.Program().Signal(SIGKILL);
  const auto killed = std::chrono::steady_clock::now();
  const int status = cli.Wait(kGiveUpMs);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - killed).count();
  const std::string messages = ReadText(cliErr);

  std::printf("\nDevice gone in the middle of an upload (end to end)\n");
  std::printf("  pic32boot-cli --port %s --wait 20 upload firmware.rom (%u blocks), against\n",
              pty.c_str(), kRomBlocks);
  std::printf(
      "  pic32boot-sim --power-delay 0, killed with SIGKILL after %zu ProgramBlock requests\n",
      blocks);
  if (status < 0) {
    std::printf("  pic32boot-cli had not ended %.1f s after the kill: a hang\n", seconds);
    return false;
  }
  std::printf("  pic32boot-cli ended %.3f s after the kill, exit status %d\n", seconds, status);
  std::printf("  its messages:\n");
  size_t from = 0;
  while (from < messages.size()) {
    size_t end = messages.find('\n', from);
    if (end == std::string::npos) end = messages.size();
    // The progress lines ("NN%") say nothing here.
    const std::string line = messages.substr(from, end - from);
    if (!line.empty() && line.back() != '%') std::printf("    %s\n", line.c_str());
    from = end + 1;
  }
  // The trace file of the failed run: its frames from the last reply on show where the time went.
  for (const std::string& name : folder.Names()) {
    if (name.rfind("trace_", 0) != 0) continue;
    const std::string trace = ReadText(folder.Path() + "/" + name);
    const size_t lastReply = trace.rfind(" D>H ");
    const size_t from = trace.rfind('\n', lastReply == std::string::npos ? 0 : lastReply);
    std::printf("  the end of its trace file (ms since its start, attempt, frame):\n");
    size_t at = from == std::string::npos ? 0 : from + 1;
    while (at < trace.size()) {
      size_t end = trace.find('\n', at);
      if (end == std::string::npos) end = trace.size();
      std::printf("    %s\n", trace.substr(at, end - at).c_str());
      at = end + 1;
    }
  }
  return status == 1 && seconds < 10;
}

double Percent(uint64_t part, uint64_t whole) {
  return whole == 0 ? 0 : 100.0 * static_cast<double>(part) / static_cast<double>(whole);
}

}  // namespace

int main(int argc, char** argv) {
  int cycles = 1000;
  bool withKill = true;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--no-kill") == 0) {
      withKill = false;
    } else if (std::atoi(argv[i]) > 0) {
      cycles = std::atoi(argv[i]);
    } else {
      std::fprintf(stderr, "usage: %s [CYCLES_PER_RATE] [--no-kill]\n", argv[0]);
      return 2;
    }
  }

  const bench::TempFolder files("pic32soak_files_");
  const std::string romPath = files.Path() + "/firmware.rom";
  const std::vector<uint8_t> rom =
      sim::MakeRomImage(7, 0x8102, kBlocks, sim::kDefaultBaseAddress, kNewFirmwareSeed);
  bench::WriteBytes(romPath, rom);
  const auto newFirmware = bench::ImageMemory(rom);
  const auto oldFirmware = bench::ImageMemory(
      sim::MakeRomImage(7, 0x8102, kBlocks, sim::kDefaultBaseAddress, kOldFirmwareSeed));

  std::printf(
      "Fault soak: each cycle is a backup, an upload of %u blocks (128-byte chunks) and a\n"
      "restore of the backup read back as `restore --verify` does, against the simulated\n"
      "device, in-process on a virtual clock. Faults: drop, corrupt, busy, truncate,\n"
      "no-echo, each hitting rate/5 of the requests the device handles.\n\n",
      kBlocks);
  std::printf("%-6s %-5s %7s %10s %8s %7s %8s %9s %8s %10s %8s %7s\n", "rate", "seed", "cycles",
              "requests", "faults", "(%)", "retries", "complete", "failed", "otherwise", "silent",
              "wall s");
  std::printf("%-6s %-5s %7s %10s %8s %7s %8s %9s %8s %10s %8s %7s\n", "", "", "", "handled",
              "injected", "", "", "+verified", "cleanly", "", "corrupt", "");
  struct Run {
    double rate;
    uint32_t seed;
  };
  bool ok = true;
  std::vector<Totals> results;
  for (const Run run : {Run{0.01, 1}, Run{0.10, 2}}) {
    Totals totals;
    const auto start = std::chrono::steady_clock::now();
    for (int c = 1; c <= cycles; ++c) {
      Cycle(c, run.rate, run.seed, romPath, oldFirmware, newFirmware, totals);
    }
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%4.0f %% %-5u %7d %10llu %8llu %6.2f%% %8llu %9d %8d %10d %8d %7.1f\n",
                run.rate * 100, run.seed, totals.cycles,
                static_cast<unsigned long long>(totals.requestsHandled),
                static_cast<unsigned long long>(totals.faultedRequests),
                Percent(totals.faultedRequests, totals.requestsHandled),
                static_cast<unsigned long long>(totals.link.Retries()), totals.completed,
                totals.failedCleanly, totals.failedOtherwise, totals.silentCorruptions, wall);
    ok = ok && totals.silentCorruptions == 0 && totals.failedOtherwise == 0;
    results.push_back(std::move(totals));
  }
  for (size_t i = 0; i < results.size(); ++i) {
    const Totals& t = results[i];
    std::printf("\n%s: %.0f s of virtual time; faults by kind:", i == 0 ? "1 %" : "10 %",
                t.virtualSeconds);
    for (const auto& [name, n] : t.faultKinds)
      std::printf(" %s %llu", name.c_str(), static_cast<unsigned long long>(n));
    std::printf("\n  exchanges on the wire %llu, failed %llu, repeated by the link %llu\n",
                static_cast<unsigned long long>(t.link.exchanges),
                static_cast<unsigned long long>(t.link.failedExchanges),
                static_cast<unsigned long long>(t.link.Retries()));
    std::printf("  failed cleanly, by step:");
    if (t.failedIn.empty()) std::printf(" none");
    for (const auto& [step, n] : t.failedIn) std::printf(" %s %d", step.c_str(), n);
    std::printf("\n");
    for (const std::string& p : t.problems) std::printf("  %s\n", p.c_str());
  }
  if (withKill) ok = KillDuringUpload() && ok;
  return ok ? 0 : 1;
}

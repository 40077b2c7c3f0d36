// A power cut at every exchange of the upload and of the restore. For each exchange i of a step
// (counted on a clean run) the step runs against the simulated device with its power cut at
// exchange i: before the request reaches it, after it has carried the request out but before its
// reply, and, for a write (ProgramBlock, StoreSettingsRegion), in the middle of the write. The
// device then answers nothing more. Its power comes back with its flash memories as the cut left
// them (its RAM buffers hold garbage), and the same step runs again.
//
// The first run must report a failure; where it reports success the device must already be
// complete. The second run must succeed and leave the device complete:
//   upload:  every block of the image in program memory, and the settings marked for the reset,
//            so that the next power-up brings the factory settings;
//   restore: the settings memory as it was with every entry of the file written and its
//            checksum resealed, nothing else changed; the read-back of `restore --verify` passes.
// A step that reports success while the device is not complete is a silent corruption.
//
// The steps are the boot:: functions of the window and pic32boot-cli, in-process on a virtual
// clock (bench/memory_station.h); the wait for the bootloader gives up after 60 s, as
// `pic32boot-cli --wait 60` does.
//
// Usage: bench_power_cut
// Exit status 0 when every cut was recovered with no silent corruption; 1 otherwise.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "commands.h"
#include "memory_station.h"
#include "rom_file.h"
#include "settings_layout.h"

namespace {

using bench::CutKind;
using bench::StepResult;

constexpr uint32_t kBlocks = 8;
constexpr size_t kProblemsShown = 10;
constexpr uint32_t kCustomerSeed = 77;

struct Figures {
  int exchanges = 0;
  int tried = 0;
  int failureReported = 0;
  int successComplete = 0;  // the first run said Done and the device was complete
  int recovered = 0;
  int notRecovered = 0;
  int silentCorruptions = 0;
  int inconsistent = 0;  // a first run whose entries reported written do not hold the file
  std::vector<std::string> problems;
};

void Problem(Figures& f, const std::string& what) {
  if (f.problems.size() < kProblemsShown) f.problems.push_back(what);
}

bool IsWrite(uint8_t command) {
  return command == boot::kStoreSettingsRegion || command == boot::kProgramBlock;
}

std::string Where(int exchange, uint8_t command, CutKind kind) {
  return "exchange " + std::to_string(exchange) + " (command " + std::to_string(command) + "), " +
         bench::CutKindName(kind);
}

// Calls cut(i, kind, where) for every cut point of a step whose clean run made the requests
// `commands`: each exchange i cut before its request and after it, and a write also torn.
template <typename Cut>
void ForEveryCut(const std::vector<uint8_t>& commands, Figures& f, Cut&& cut) {
  f.exchanges = static_cast<int>(commands.size());
  for (int i = 1; i <= f.exchanges; ++i) {
    const uint8_t command = commands[static_cast<size_t>(i - 1)];
    for (CutKind kind : {CutKind::kBefore, CutKind::kAfter, CutKind::kTorn}) {
      if (kind == CutKind::kTorn && !IsWrite(command)) continue;
      ++f.tried;
      cut(i, kind, Where(i, command, kind));
    }
  }
}

// Counts the first run at a cut point: a failure reported with the port closed, or a success
// that left the device `complete` (else a silent corruption). True for a failure reported.
bool CountFirstRun(Figures& f, const StepResult& first, bool complete, const std::string& where) {
  if (first.Succeeded()) {
    if (complete) {
      ++f.successComplete;
    } else {
      ++f.silentCorruptions;
      Problem(f, where + ": success reported, device incomplete");
    }
    return false;
  }
  if (first.FailureReported() && !first.portOpenAfter) {
    ++f.failureReported;
    return true;
  }
  Problem(f, where + ": ended without an error shown");
  return false;
}

// The garbage in the device's RAM when its power comes back, drawn from the cut point.
uint32_t GarbageSeed(int exchange, CutKind kind) {
  return static_cast<uint32_t>(exchange * 3 + static_cast<int>(kind));
}

// The settings the device has after its next power-up.
std::vector<uint8_t> AfterPowerUp(const sim::Device& device, std::vector<uint8_t> settings) {
  if (sim::HasResetMarker(settings)) {
    return sim::FactorySettings(device.Options().fatVersion, settings.size());
  }
  return settings;
}

// ---- Upload ----

struct UploadCase {
  std::string romPath;
  std::map<uint32_t, std::vector<uint8_t>> oldFirmware;
  std::map<uint32_t, std::vector<uint8_t>> newFirmware;
  std::vector<uint8_t> customerSettings;
  std::string folder;
};

std::unique_ptr<bench::Station> UploadStation(const UploadCase& c) {
  sim::DeviceOptions options;
  options.powerDelayMs = 0;
  options.settingsImage = c.customerSettings;
  auto station = std::make_unique<bench::Station>(options, c.folder);
  station->device->device.ProgramMemory() = c.oldFirmware;
  return station;
}

bool UploadComplete(const UploadCase& c, sim::Device& device) {
  return device.ProgramMemory() == c.newFirmware &&
         AfterPowerUp(device, device.SettingsMemory()) ==
             sim::FactorySettings(device.Options().fatVersion, device.SettingsMemory().size());
}

Figures CutUpload(const UploadCase& c) {
  Figures f;
  std::vector<uint8_t> commands;
  {
    const auto clean = UploadStation(c);
    if (!clean->Upload(c.romPath).Succeeded() || !UploadComplete(c, clean->device->device)) {
      Problem(f, "the upload without a cut did not complete");
      return f;
    }
    commands = clean->device->Commands();
  }
  ForEveryCut(commands, f, [&](int i, CutKind kind, const std::string& where) {
    const auto station = UploadStation(c);
    sim::Device& device = station->device->device;
    station->device->CutAt(static_cast<uint32_t>(i), kind);
    const StepResult first = station->Upload(c.romPath);
    if (station->device->Powered()) Problem(f, where + ": never reached");
    CountFirstRun(f, first, UploadComplete(c, device), where);

    station->device->Recover(GarbageSeed(i, kind));
    const StepResult second = station->Upload(c.romPath);
    const bool complete = UploadComplete(c, device);
    if (second.Succeeded() && complete) {
      ++f.recovered;
    } else if (second.Succeeded()) {
      ++f.silentCorruptions;
      Problem(f, where + ": second upload reported success, device incomplete");
    } else {
      ++f.notRecovered;
      Problem(f, where + ": second upload failed: " + second.error);
    }
  });
  return f;
}

// ---- Restore ----

struct RestoreCase {
  std::string brevPath;
  boot::SettingsFile file;
  std::string folder;
};

std::unique_ptr<bench::Station> RestoreStation(const RestoreCase& c) {
  sim::DeviceOptions options;
  options.powerDelayMs = 0;  // factory settings, as the upload's reset leaves them
  return std::make_unique<bench::Station>(options, c.folder);
}

// The entries reported written hold the file's bytes.
bool ReportedEntriesWritten(const std::vector<uint8_t>& memory,
                            const std::vector<uint8_t>& expected,
                            const std::vector<boot::WrittenEntry>& written) {
  for (const boot::WrittenEntry& w : written) {
    const size_t from = w.deviceAddress;
    if (!std::equal(memory.begin() + from, memory.begin() + from + w.regionLength,
                    expected.begin() + from)) {
      return false;
    }
  }
  return true;
}

Figures CutRestore(const RestoreCase& c) {
  Figures f;
  std::vector<uint8_t> commands;
  std::vector<uint8_t> expected;
  {
    const auto clean = RestoreStation(c);
    expected = bench::RestoredSettings(clean->device->device.SettingsMemory(), c.file);
    std::vector<boot::WrittenEntry> written;
    if (!clean->Restore(c.brevPath, written).Succeeded() ||
        clean->device->device.SettingsMemory() != expected) {
      Problem(f, "the restore without a cut did not complete");
      return f;
    }
    commands = clean->device->Commands();
  }
  ForEveryCut(commands, f, [&](int i, CutKind kind, const std::string& where) {
    const auto station = RestoreStation(c);
    sim::Device& device = station->device->device;
    station->device->CutAt(static_cast<uint32_t>(i), kind);
    std::vector<boot::WrittenEntry> written;
    const StepResult first = station->Restore(c.brevPath, written);
    if (station->device->Powered()) Problem(f, where + ": never reached");
    if (CountFirstRun(f, first, device.SettingsMemory() == expected, where) &&
        !ReportedEntriesWritten(device.SettingsMemory(), expected, written)) {
      ++f.inconsistent;
      Problem(f, where + ": an entry reported written differs");
    }

    station->device->Recover(GarbageSeed(i, kind));
    written.clear();
    const StepResult second = station->Restore(c.brevPath, written);
    const bool complete = device.SettingsMemory() == expected;
    boot::VerifyReport report;
    const bool verified =
        second.Succeeded() && station->Verify(written, report).Succeeded();
    if (second.Succeeded() && complete && verified) {
      ++f.recovered;
    } else if (second.Succeeded() && !complete) {
      ++f.silentCorruptions;
      Problem(f, where + ": second restore reported success, settings differ");
    } else {
      ++f.notRecovered;
      Problem(f, where + ": second restore failed or was not verified: " + second.error);
    }
  });
  return f;
}

void Print(const char* step, const Figures& f, double wall) {
  std::printf("%-8s %9d %7d %10d %10d %10d %9d %8d %7.1f\n", step, f.exchanges, f.tried,
              f.failureReported, f.successComplete, f.recovered, f.notRecovered,
              f.silentCorruptions, wall);
}

}  // namespace

int main() {
  const bench::TempFolder folder("pic32cut_");
  UploadCase upload;
  upload.romPath = folder.Path() + "/firmware.rom";
  const std::vector<uint8_t> rom =
      sim::MakeRomImage(7, 0x8102, kBlocks, sim::kDefaultBaseAddress, 12);
  bench::WriteBytes(upload.romPath, rom);
  upload.newFirmware = bench::ImageMemory(rom);
  upload.oldFirmware =
      bench::ImageMemory(sim::MakeRomImage(7, 0x8102, kBlocks, sim::kDefaultBaseAddress, 11));
  upload.customerSettings = bench::CustomerSettings(sim::kDefaultFatVersion, kCustomerSeed);
  upload.folder = folder.Path();

  // The settings file: a backup of the customer's settings, restored into a device whose
  // settings the upload has reset to the factory ones.
  RestoreCase restore;
  restore.brevPath = folder.Path() + "/customer.brev";
  const std::vector<uint8_t> brev = boot::BuildSettingsFile(
      0x8102, std::vector<uint8_t>(upload.customerSettings.begin() + boot::kImageStartAddress,
                                   upload.customerSettings.end()));
  bench::WriteBytes(restore.brevPath, brev);
  restore.file = *boot::ParseSettingsFile(brev);
  restore.folder = folder.Path();

  std::printf(
      "Power cut at every exchange of the upload (%u blocks, 128-byte chunks) and of the\n"
      "restore (7 entries), in-process on a virtual clock: cut before the request, after\n"
      "it and before its reply, and in the middle of each write; then the step again.\n\n",
      kBlocks);
  std::printf("%-8s %9s %7s %10s %10s %10s %9s %8s %7s\n", "step", "exchanges", "cuts", "1st: fail",
              "1st: done", "2nd: done", "2nd: not", "silent", "wall s");
  std::printf("%-8s %9s %7s %10s %10s %10s %9s %8s %7s\n", "", "", "tried", "reported", "+complete",
              "+complete", "recovered", "corrupt", "");
  const auto t0 = std::chrono::steady_clock::now();
  const Figures u = CutUpload(upload);
  const auto t1 = std::chrono::steady_clock::now();
  const Figures r = CutRestore(restore);
  const auto t2 = std::chrono::steady_clock::now();
  Print("upload", u, std::chrono::duration<double>(t1 - t0).count());
  Print("restore", r, std::chrono::duration<double>(t2 - t1).count());
  std::printf("\ncut points tried %d, recovered %d, silent corruptions %d\n", u.tried + r.tried,
              u.recovered + r.recovered, u.silentCorruptions + r.silentCorruptions);
  std::printf("restore runs cut short whose entries reported written differ from the file: %d\n",
              r.inconsistent);
  for (const Figures* f : {&u, &r}) {
    for (const std::string& p : f->problems) {
      std::printf("  %s: %s\n", f == &u ? "upload" : "restore", p.c_str());
    }
  }
  const bool ok = u.silentCorruptions + r.silentCorruptions == 0 && u.notRecovered == 0 &&
                  r.notRecovered == 0 && r.inconsistent == 0 &&
                  u.failureReported + u.successComplete == u.tried &&
                  r.failureReported + r.successComplete == r.tried;
  return ok ? 0 : 1;
}

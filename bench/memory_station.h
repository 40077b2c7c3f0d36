#pragma once
// A service station in memory, for the soak and the power-cut programs: the link on port 1 of an
// in-memory port system on a virtual clock, wired to the simulated device (sim::Device), with a
// scripted user. The steps are the boot:: functions that the window and pic32boot-cli call, so
// what runs here is the code that runs against a real device, minus the serial port itself.
//
// The device can lose its power at a given exchange (PowerCutDevice): it stops answering from
// then on, keeps its flash memories as the cut left them, and comes back on the next power-up.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "DL_RS232.h"
#include "clock.h"
#include "device.h"
#include "memory_serial.h"
#include "message_loop.h"
#include "port_table.h"
#include "priority.h"
#include "restore.h"
#include "restore_verify.h"
#include "scripted_ui.h"
#include "settings_file.h"
#include "step_env.h"
#include "usb_serial.h"

namespace bench {

// What the link did: requests (one per Transact or TransactOnce), exchanges on the wire (each
// attempt of a request) and exchanges that failed. Exchanges beyond the requests are retries.
struct LinkCounts {
  uint64_t requests = 0;
  uint64_t exchanges = 0;
  uint64_t failedExchanges = 0;
  uint64_t Retries() const { return exchanges - requests; }
};

// The transaction engine, counting; it changes nothing of what the engine does.
class CountingLink : public dl::TDL_RS {
 public:
  using dl::TDL_RS::TDL_RS;
  using dl::TDL_RS::Transact;
  using dl::TDL_RS::TransactOnce;
  void Transact(const dl::RequestTiming& timing) override;
  void TransactOnce(const dl::RequestTiming& timing) override;
  void Exchange() override;
  LinkCounts counts;
};

// When, within the request it hits, the power goes.
enum class CutKind {
  kBefore,  // before the request reaches the device: it is never carried out
  kAfter,   // after the device has carried it out, before its reply
  kTorn,    // in the middle of a write (ProgramBlock, StoreSettingsRegion): half of it done
};
const char* CutKindName(CutKind kind);

// The device model on an in-memory line, with a power switch. Every write of the host is one
// request (the link writes a frame in one piece); they are counted from 1.
class PowerCutDevice {
 public:
  PowerCutDevice(platform::MemoryLine& line, sim::DeviceOptions options);

  // Cuts the power at the host's write number `exchange` (counted from the last ResetCount).
  void CutAt(uint32_t exchange, CutKind kind);
  // The power comes back: the block and settings buffers (RAM) hold garbage, the flash memories
  // what the cut left; the next Identify powers the bootloader up as a reconnect does.
  void Recover(uint32_t garbageSeed);
  void ResetCount() {
    writes_ = 0;
    commands_.clear();
  }
  uint32_t Writes() const { return writes_; }
  // The command byte of every write since the last ResetCount, in order.
  const std::vector<uint8_t>& Commands() const { return commands_; }
  bool Powered() const { return powered_; }
  // The command byte of the request at which the power went; 0 before any cut.
  uint8_t CutCommand() const { return cutCommand_; }

  sim::Device device;
  // Frame-log lines that report injected faults, and the fault names they carry.
  uint64_t faultedRequests = 0;
  std::vector<std::pair<std::string, uint64_t>> faultKinds;

 private:
  void HostWrote(platform::MemoryLine& line, const std::vector<uint8_t>& bytes, uint32_t tick);
  // Leaves the write carried out by `bytes` half done in the flash memories.
  void Tear(const std::vector<uint8_t>& bytes, const std::vector<uint8_t>& settingsBefore);
  void CountFaults(const std::string& logLine);

  uint32_t writes_ = 0;
  std::vector<uint8_t> commands_;
  bool powered_ = true;
  std::optional<uint32_t> cutAt_;
  CutKind cutKind_ = CutKind::kBefore;
  uint8_t cutCommand_ = 0;
};

// Ends the wait for the bootloader after a time, as pic32boot-cli's --wait does: once the virtual
// clock passes the deadline, the next look at pending messages presses Cancel of the waiting
// progress window (Cancel is hidden once the step has begun its work).
class WaitLimit : public platform::MessageLoop {
 public:
  WaitLimit(platform::ScriptedUi& ui, platform::Clock& clock) : ui_(ui), clock_(clock) {}
  void Arm(uint32_t ms);
  bool Expired() const { return expired_; }
  void ProcessMessages() override;

 private:
  platform::ScriptedUi& ui_;
  platform::Clock& clock_;
  uint32_t deadline_ = 0;
  bool armed_ = false;
  bool expired_ = false;
};

// How a step ended, as pic32boot-cli would end: the exit status it gives, and what it showed.
struct StepResult {
  boot::Outcome outcome = boot::Outcome::Failed;
  bool linkError = false;  // the step failed (a link error; status 1)
  bool fileError = false;  // the step refused its file (status 3)
  bool waitExpired = false;
  std::string error;  // the first error shown or thrown, empty when none
  bool portOpenAfter = false;
  int ExitStatus() const;
  bool Succeeded() const { return ExitStatus() == 0; }
  // A failure the user is told of: a non-zero status with an error text.
  bool FailureReported() const { return ExitStatus() != 0 && !error.empty(); }
};

class Station {
 public:
  // The device made with `options` (power delay 0 unless set), the link set up as pic32boot-cli
  // sets it up (RS485 with echo, 19200 baud, 100 ms reply time, port closed), files in `folder`.
  Station(sim::DeviceOptions options, std::string folder);

  // Steps as pic32boot-cli runs them; the wait for the bootloader gives up after waitMs.
  StepResult Backup(std::string* writtenPath);
  StepResult Upload(const std::string& romPath);
  // The restore, every entry written reported to `written`.
  StepResult Restore(const std::string& brevPath, std::vector<boot::WrittenEntry>& written);
  // The read-back of `restore --verify`, run after a restore that succeeded.
  StepResult Verify(const std::vector<boot::WrittenEntry>& written, boot::VerifyReport& report);

  // The user reconnects the device's power.
  void PowerCycle() { device->device.PowerCycle(clock.TickMs()); }

  uint32_t waitMs = 60000;
  platform::VirtualClock clock{5000};
  platform::MemorySerialHandle serial{clock};
  platform::ScriptedUi ui;
  platform::DialogFileSource files{ui};
  WaitLimit messages{ui, clock};
  platform::CountingPriority priority;
  platform::PortTable ports;
  platform::NoUsbSerialLookup noUsb;
  boot::StepState state;
  std::unique_ptr<PowerCutDevice> device;
  std::unique_ptr<CountingLink> link;
  std::unique_ptr<boot::StepEnv> env;

 private:
  template <typename Run>
  StepResult RunStep(Run&& run);
};

// Settings memory as a customer leaves it: the factory layout, every entry's data drawn from
// `seed`, and the entries' checksums right.
std::vector<uint8_t> CustomerSettings(uint16_t fatVersion, uint32_t seed);

// `before` with the data of every entry of `file` written as a restore writes it (the bytes
// sent, at the device's entry address) and the entries' checksums as the device reseals them.
std::vector<uint8_t> RestoredSettings(const std::vector<uint8_t>& before,
                                      const boot::SettingsFile& file);

// Program memory holding the image's blocks.
std::map<uint32_t, std::vector<uint8_t>> ImageMemory(const std::vector<uint8_t>& rom);

// A fresh temporary folder, removed with the object.
class TempFolder {
 public:
  explicit TempFolder(const char* prefix);
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::string& Path() const { return path_; }
  // The names in the folder.
  std::vector<std::string> Names() const;

 private:
  std::string path_;
};

// Writes a file the bench needs (platform::WriteFileWhole), or throws.
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace bench

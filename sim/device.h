#pragma once
// The simulated device as the serial line sees it: bytes from the host go in with the time they
// were written, and what the line sends back comes out as timed emissions. The device owns no
// clock, so the same object serves a real pseudo-terminal and an in-process test on a virtual
// clock.
//
// Power: the device starts with its firmware running, where the bootloader does not answer. The
// first Identify stands for the user reconnecting the power; the bootloader answers from
// powerDelayMs later on (at once when it is 0). FinishLoading makes the device leave the
// bootloader again. At each power-up a reset marker (00 55 FF AA in settings bytes 16-19) makes
// the device return its settings memory to the factory contents.
//
// Frames that get no reply at all: frames for another address, frames with a bad length or
// checksum, a header word other than 01 00, unknown commands and refused arguments, and anything
// while the bootloader is not running. The host's device query (address 0, header 00 00, command
// 0) is answered with an empty reply from address 252 while the bootloader runs.
//
// A device of another family (DeviceOptions::loader) has a firmware loader at address 240 or 241
// instead of the bootloader: everything above then holds for that address and the loader's
// commands (loader.h), with Identify and Finish (commands 1 and 6) as the power events; Erase and
// ProgramBlock take writeDelayMs.
//
// Line speed: a pseudo-terminal cannot refuse the host's speed change, so a device may be told the
// speeds it does not work at (refusedBaudRates). While the line runs at one of them (SetLineSpeed)
// the device does not hear the host: bytes are still echoed by the line, but never taken.
//
// Line timing (wireBaud): by default every byte is on the other side at once, as on a USB CDC
// device. With wireBaud set, the line carries one byte at a time at that rate with 8 data bits, no
// parity and 2 stop bits (11 bit times a byte): the host's bytes go out from the moment they are
// written (or from when the line is free), each echoed byte is readable once it has crossed, a
// request reaches the device with its last byte, the device's processing time (replyDelayMs,
// writeDelayMs) counts from then, and the reply's bytes follow one another at the same pace. The
// line carries one byte at a time in either direction, so nothing overlaps on it.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "bootloader.h"
#include "faults.h"
#include "frame_assembler.h"
#include "frame_log.h"
#include "loader.h"
#include "settings_layout.h"

namespace sim {

// Bytes that become readable by the host at atMs (and fractionUs microseconds), in order.
struct Emission {
  uint32_t atMs;
  std::vector<uint8_t> bytes;
  uint32_t fractionUs = 0;  // 0 to 999 microseconds past atMs; used by a timed line (wireBaud)
};

// Bits a byte takes on the line: a start bit, 8 data bits, no parity, 2 stop bits.
constexpr uint32_t kLineBitsPerByte = 11;
// Microseconds that `bytes` bytes take on a line at `baud` (rounded up).
uint64_t LineTimeUs(uint64_t bytes, uint32_t baud);

struct DeviceOptions {
  uint8_t deviceType = 7;
  uint16_t deviceVersion = 0x8102;
  uint16_t fatVersion = kDefaultFatVersion;  // of the factory settings
  bool echo = true;                          // the RS485 line echoes every byte the host sends
  uint32_t powerDelayMs = 1500;  // from the first Identify to the bootloader's first answer
  uint32_t replyDelayMs = 2;     // processing time of a command
  uint32_t writeDelayMs = 20;    // processing time of ProgramBlock and StoreSettingsRegion
  bool strictChunkSize = true;   // see BootloaderConfig
  uint32_t seed = 1;             // of the fault generator
  std::vector<FaultRule> faults;
  std::vector<uint8_t> settingsImage;   // initial settings memory; empty: factory settings
  LoaderConfig loader;                  // address 240 or 241: a loader instead of the bootloader
  std::set<uint32_t> refusedBaudRates;  // line speeds at which the device hears nothing
  uint32_t wireBaud = 0;  // 0: bytes cross at once; else the line's rate in baud (above)
};

class Device {
 public:
  explicit Device(DeviceOptions options);

  // The host wrote `bytes` at time `nowMs` (ms, wrapping uint32) and `nowUs` microseconds (0 to
  // 999, for a caller whose clock is finer). Returns what the line sends back, in time order: the
  // echo (unless off) at once, then any reply at a later time; on a timed line (wireBaud) one
  // emission per byte, each when it has crossed the line. Bytes may arrive split across several
  // calls; a partial frame is kept until completed (a gap of more than 100 ms discards it).
  std::vector<Emission> HostWrote(const std::vector<uint8_t>& bytes, uint32_t nowMs,
                                  uint32_t nowUs = 0);

  // Completes a power-up that is due by `nowMs`. HostWrote does this itself; call it before
  // looking at the stores when time has passed without traffic.
  void AdvanceTo(uint32_t nowMs);
  // Reconnects the power now: applies the reset marker; the bootloader answers at once.
  void PowerCycle(uint32_t nowMs);
  // Leaves the bootloader as after FinishLoading; the next Identify starts a new power-up.
  void PowerOff();
  bool InBootloader() const { return power_ == Power::kBootloader; }

  void AddFault(const FaultRule& rule) { faults_.Add(rule); }
  void ClearFaults() { faults_.Clear(); }
  void SetEcho(bool on) { options_.echo = on; }
  // The speed the line runs at now (baud); 0: unknown, always heard.
  void SetLineSpeed(uint32_t baud) { lineSpeed_ = baud; }
  // The address the device answers at: the loader's, or the bootloader's 252.
  uint8_t OwnAddress() const;
  // Receives one frame-log line at a time, without a line end.
  void SetFrameLog(FrameLogSink sink) { log_ = std::move(sink); }
  // An EVT line of the frame log about the line the device hangs on (a hang-up, a return).
  void Note(uint32_t nowMs, const std::string& text) const { Log(nowMs, "EVT", text); }

  const DeviceOptions& Options() const { return options_; }
  uint32_t ChunkSize() const { return ChunkSizeFor(options_.deviceVersion); }
  // Requests the bootloader has handled (answered or faulted) so far.
  uint32_t HandledRequests() const { return handled_; }

  // Stores, for tests to read and change.
  const std::map<uint32_t, std::vector<uint8_t>>& ProgramMemory() const {
    return bootloader_.ProgramMemory();
  }
  std::map<uint32_t, std::vector<uint8_t>>& ProgramMemory() { return bootloader_.ProgramMemory(); }
  std::vector<uint8_t>& SettingsMemory() { return bootloader_.SettingsMemory(); }
  std::vector<uint8_t>& BlockBuffer() { return bootloader_.BlockBuffer(); }
  std::vector<uint8_t>& SettingsBuffer() { return bootloader_.SettingsBuffer(); }
  const Loader& LoaderState() const { return loader_; }
  bool HasLoader() const { return options_.loader.address != 0; }

 private:
  enum class Power { kFirmware, kStarting, kBootloader };

  // A moment of the line: microseconds from the start of millisecond `base` of the caller's
  // clock (never negative).
  using LineUs = int64_t;

  // Handles one complete frame, which reached the device at `at`; appends the reply's emissions
  // and tells whether to echo.
  void HandleFrame(const std::vector<uint8_t>& frame, uint32_t base, LineUs at,
                   std::vector<Emission>& replies, bool& echo);
  std::optional<std::vector<uint8_t>> Answer(const Request& request, const FaultEffects& effects);
  // Puts the reply on the line, due at `due`: all of it at once, or on a timed line byte by byte
  // from when the line is free.
  void Send(std::vector<uint8_t> reply, const FaultEffects& effects, uint32_t base, LineUs due,
            std::vector<Emission>& out);
  // Appends `bytes` to `out` as they cross the line from `start` on, one emission per byte, and
  // returns when the last one has crossed. On an untimed line: one emission at `start`.
  LineUs Pace(const std::vector<uint8_t>& bytes, uint32_t base, LineUs start,
              std::vector<Emission>& out) const;
  bool Timed() const { return options_.wireBaud != 0; }
  // When the line is free, relative to `base`: not before `earliest`.
  LineUs LineFreeFrom(uint32_t base, LineUs earliest) const;
  void OccupyLineUntil(uint32_t base, LineUs end);
  void PowerUp(uint32_t nowMs);
  void Log(uint32_t ms, const char* tag, const std::string& text) const;

  DeviceOptions options_;
  Bootloader bootloader_;
  Loader loader_;
  FrameAssembler assembler_;
  FaultInjector faults_;
  FrameLogSink log_;
  Power power_ = Power::kFirmware;
  uint32_t powerUpAtMs_ = 0;
  uint32_t handled_ = 0;
  uint32_t lineSpeed_ = 0;
  // On a timed line, when the last byte put on it has crossed (lineFreeMs_ and lineFreeUs_
  // microseconds); nothing before the first byte.
  bool lineUsed_ = false;
  uint32_t lineFreeMs_ = 0;
  uint32_t lineFreeUs_ = 0;
};

}  // namespace sim

/*
 * Simulates the device on the serial line, from host writes to the timed bytes it sends back.
 * HostWrote feeds the frame assembler. Each complete frame goes to HandleFrame, which checks
 * address, header and power state, draws fault effects, and has the bootloader or loader answer.
 * Send alters and schedules the reply, and Pace turns bytes into emissions. Times are LineUs
 * offsets from the caller's base millisecond. On a timed line, lineUsed_, lineFreeMs_ and
 * lineFreeUs_ hold when the line is next free, so echoes and replies queue behind one another.
 */
#include "device.h"

#include <algorithm>

#include "settings_layout.h"

namespace sim {
namespace {

// The furthest ahead of the present that an emission may be due.
constexpr uint64_t kMaxAheadMs = 0x7FFFFFFF;

// A given image is used as it stands, whatever its size.
std::vector<uint8_t> InitialSettings(const DeviceOptions& options) {
  if (!options.settingsImage.empty()) return options.settingsImage;
  return FactorySettings(options.fatVersion);
}

bool IsQuery(const Request& request) {
  return request.address == 0 && request.header == 0 && request.command == 0 &&
         request.data.empty();
}

// {"a","b"} gives "a b", with no trailing space.
std::string Join(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : " ") + name;
  return text;
}

// The millisecond tick of a line moment `at` microseconds after the start of millisecond `base`.
uint32_t MsOf(uint32_t base, int64_t at) {
  // Truncates: base 1000 and at 2500 µs give tick 1002; Stamped keeps the 500 µs as fractionUs.
  return base + static_cast<uint32_t>(at / 1000);
}

Emission Stamped(uint32_t base, int64_t at, std::vector<uint8_t> bytes) {
  return Emission{MsOf(base, at), std::move(bytes), static_cast<uint32_t>(at % 1000)};
}

}  // namespace

// Rounds up: one byte at 9600 baud is 11·10⁶/9600 ≈ 1145.8, so 1146 µs. Baud 0 gives 0, the
// untimed line.
uint64_t LineTimeUs(uint64_t bytes, uint32_t baud) {
  if (baud == 0) return 0;
  return (bytes * kLineBitsPerByte * 1000000 + baud - 1) / baud;
}

Device::Device(DeviceOptions options)
    : options_(std::move(options)),
      bootloader_({options_.deviceType, options_.deviceVersion, options_.strictChunkSize},
                  InitialSettings(options_)),
      loader_(options_.loader),
      faults_(options_.seed) {
  // Rules are added in option order, all on one generator seeded from options.
  for (const FaultRule& rule : options_.faults) faults_.Add(rule);
}

uint8_t Device::OwnAddress() const {
  return HasLoader() ? options_.loader.address : kBootloaderAddress;
}

std::vector<Emission> Device::HostWrote(const std::vector<uint8_t>& bytes, uint32_t nowMs,
                                       uint32_t nowUs) {
  // Completes a power-up that fell due before this write, even when `bytes` is empty.
  AdvanceTo(nowMs);
  std::vector<Emission> out;
  if (bytes.empty()) return out;
  // The host's bytes go out as soon as the line is free; on an untimed line they cross at once.
  const LineUs start = LineFreeFrom(nowMs, std::min<uint32_t>(nowUs, 999));
  const LineUs sent = start + static_cast<LineUs>(LineTimeUs(bytes.size(), options_.wireBaud));
  // At a refused speed the bytes never reach the assembler, so a partial frame already held is
  // left as it was. The echo and the line time still happen.
  if (options_.refusedBaudRates.count(lineSpeed_) != 0) {
    Log(nowMs, "EVT",
        "not heard: " + std::to_string(bytes.size()) + " bytes at " + std::to_string(lineSpeed_) +
            " baud");
    if (options_.echo) Pace(bytes, nowMs, start, out);
    OccupyLineUntil(nowMs, sent);
    return out;
  }
  const FrameAssembler::Result fed = assembler_.Feed(bytes, nowMs);
  if (fed.discardedBytes > 0) {
    Log(nowMs, "EVT",
        "discarded " + std::to_string(fed.discardedBytes) + " bytes of a frame left unfinished");
  }
  // Marked busy before the frames are handled, so every reply queues behind the host's own bytes.
  OccupyLineUntil(nowMs, sent);
  bool echo = options_.echo;
  std::vector<Emission> replies;
  for (size_t k = 0; k < fed.frames.size(); ++k) {
    // A frame reaches the device when its last byte has crossed the line.
    const LineUs at =
        start + static_cast<LineUs>(LineTimeUs(fed.ends[k] + 1, options_.wireBaud));
    HandleFrame(fed.frames[k], nowMs, at, replies, echo);
  }
  // A noEcho fault on any frame of this write suppresses the echo of the whole write.
  if (echo) Pace(bytes, nowMs, start, out);
  // Replies of frames that came in one piece are independent; the line sends them by due time.
  const auto ahead = [nowMs](const Emission& e) {
    // The unsigned difference handles a wrapping clock, since every reply is less than 2^31 ms
    // ahead. The stable sort keeps replies due at the same moment in frame order.
    return static_cast<uint64_t>(e.atMs - nowMs) * 1000 + e.fractionUs;
  };
  std::stable_sort(replies.begin(), replies.end(),
                   [&ahead](const Emission& a, const Emission& b) { return ahead(a) < ahead(b); });
  out.insert(out.end(), replies.begin(), replies.end());
  return out;
}

void Device::HandleFrame(const std::vector<uint8_t>& frame, uint32_t base, LineUs at,
                         std::vector<Emission>& replies, bool& echo) {
  // Uses the frame's arrival time, so a power-up falling due between two frames of one write takes
  // effect for the later one.
  const uint32_t nowMs = MsOf(base, at);
  AdvanceTo(nowMs);
  Log(nowMs, "H>D", HexBytes(frame));
  std::string why;
  const std::optional<Request> request = ParseRequest(frame, &why);
  if (!request) return Log(nowMs, "EVT", "ignored: " + why);
  const bool query = IsQuery(*request);
  // The device query skips the address and header checks.
  if (!query && request->address != OwnAddress()) {
    return Log(nowMs, "EVT", "ignored: address " + std::to_string(request->address));
  }
  if (!query && request->header != 1) return Log(nowMs, "EVT", "ignored: header word not 01 00");

  if (power_ == Power::kFirmware && request->command == kIdentify && !query) {
    // With no delay, the device powers up and falls through, so this same Identify is answered.
    // Otherwise it returns and the Identify gets no reply.
    if (options_.powerDelayMs == 0) {
      PowerUp(nowMs);
    } else {
      power_ = Power::kStarting;
      powerUpAtMs_ =
          nowMs + static_cast<uint32_t>(std::min<uint64_t>(options_.powerDelayMs, kMaxAheadMs));
      return Log(nowMs, "EVT",
                 "power reconnected; bootloader answers from " + std::to_string(powerUpAtMs_));
    }
  }
  // Catches frames while firmware runs or during kStarting, the query included.
  if (power_ != Power::kBootloader) return Log(nowMs, "EVT", "ignored: bootloader not running");

  // Counts every frame past the power check, refused ones included.
  ++handled_;
  const FaultEffects effects = faults_.Next(request->command);
  if (!effects.names.empty()) Log(nowMs, "EVT", "fault " + Join(effects.names));
  if (effects.noEcho) echo = false;

  std::optional<std::vector<uint8_t>> reply;
  if (query) {
    // A busy fault turns the query's empty reply into a busy reply.
    reply = BuildFrame(OwnAddress(), 1, effects.busy ? kBusyCommand : 0, {});
  } else {
    reply = Answer(*request, effects);
  }
  if (!reply) {
    // The reason comes from whichever of loader and bootloader ran the request.
    return Log(nowMs, "EVT",
               "refused: " + (HasLoader() ? loader_.Refusal() : bootloader_.Refusal()));
  }

  // Erasing and programming flash take the longer processing time.
  const bool writes =
      !effects.busy && !query &&
      (HasLoader() ? request->command == kLoaderErase || request->command == kLoaderProgramBlock
                   : request->command == kProgramBlock || request->command == kStoreSettingsRegion);
  // Due times are compared as signed 32-bit differences from the present (here and in the pty
  // server), so every part of a reply must fall less than 2^31 ms ahead: the processing time and
  // the fault delays saturate instead of wrapping round into the past.
  FaultEffects timed = effects;
  // The clamps keep delay plus gap at or below kMaxAheadMs. For example, writeDelayMs 20 with no
  // fault delay puts the reply due at + 20000 µs.
  timed.gapMs = static_cast<uint32_t>(std::min<uint64_t>(effects.gapMs, kMaxAheadMs));
  const uint64_t processingMs = writes ? options_.writeDelayMs : options_.replyDelayMs;
  const auto delayMs = static_cast<uint32_t>(
      std::min<uint64_t>(processingMs + effects.delayMs, kMaxAheadMs - timed.gapMs));
  Send(std::move(*reply), timed, base, at + static_cast<LineUs>(delayMs) * 1000, replies);

  // Leaving happens only after the reply is scheduled, and a busy reply keeps the device in the
  // bootloader.
  if (!query && !effects.busy && request->command == kFinishLoading) {
    power_ = Power::kFirmware;
    Log(nowMs, "EVT", "left the bootloader; firmware running");
  }
}

std::optional<std::vector<uint8_t>> Device::Answer(const Request& request,
                                                   const FaultEffects& effects) {
  // A busy fault answers without running the command, so no store changes.
  if (effects.busy) return BuildFrame(OwnAddress(), 1, kBusyCommand, {});
  const auto data = HasLoader()
                        ? loader_.Execute(request.command, request.data)
                        : bootloader_.Execute(request.command, request.data, effects.programResult);
  if (!data) return std::nullopt;
  return BuildFrame(OwnAddress(), 1, request.command, *data);
}

void Device::Send(std::vector<uint8_t> reply, const FaultEffects& effects, uint32_t base,
                  LineUs due, std::vector<Emission>& out) {
  // Order matters here. The header zeroing recomputes the checksum, and only then are badLength
  // and corrupt applied, so corrupt always lands on the final checksum. A dropped reply is never
  // sent and leaves the line free.
  if (effects.zeroHeader) {
    std::fill(reply.begin() + 1, reply.begin() + 4, 0);
    reply.back() = ChecksumFor(std::vector<uint8_t>(reply.begin(), reply.end() - 1));
  }
  if (effects.badLength) reply[0] = 5;
  if (effects.corrupt) reply.back() = static_cast<uint8_t>(reply.back() + 1);
  if (effects.drop) return;

  const LineUs start = LineFreeFrom(base, due);
  LineUs end = start;
  if (effects.truncateTo) {
    // A value of 0 keeps half the reply; any other value keeps at most size-1 bytes, so at least
    // one is missing. Truncation wins over a gap, and the cut reply falls through to the pacing
    // below.
    const size_t keep = *effects.truncateTo == 0
                            ? reply.size() / 2
                            : std::min<size_t>(*effects.truncateTo, reply.size() - 1);
    reply.resize(keep);
  } else if (effects.gapMs > 0) {
    // The line stays silent for gapMs between the two halves.
    const size_t half = reply.size() / 2;
    const std::vector<uint8_t> first(reply.begin(), reply.begin() + half);
    const std::vector<uint8_t> second(reply.begin() + half, reply.end());
    const LineUs firstEnd = Pace(first, base, start, out);
    Log(MsOf(base, firstEnd), "D>H", HexBytes(first));
    end = Pace(second, base, firstEnd + static_cast<LineUs>(effects.gapMs) * 1000, out);
    Log(MsOf(base, end), "D>H", HexBytes(second));
    OccupyLineUntil(base, end);
    return;
  }
  end = Pace(reply, base, start, out);
  Log(MsOf(base, end), "D>H", HexBytes(reply));
  OccupyLineUntil(base, end);
}

Device::LineUs Device::Pace(const std::vector<uint8_t>& bytes, uint32_t base, LineUs start,
                            std::vector<Emission>& out) const {
  // Untimed: returns `start` itself, so occupancy never advances.
  if (!Timed()) {
    out.push_back(Stamped(base, start, bytes));
    return start;
  }
  for (size_t i = 0; i < bytes.size(); ++i) {
    // Byte i is readable once i+1 bytes have crossed.
    const LineUs crossed = start + static_cast<LineUs>(LineTimeUs(i + 1, options_.wireBaud));
    out.push_back(Stamped(base, crossed, {bytes[i]}));
  }
  return start + static_cast<LineUs>(LineTimeUs(bytes.size(), options_.wireBaud));
}

Device::LineUs Device::LineFreeFrom(uint32_t base, LineUs earliest) const {
  if (!Timed() || !lineUsed_) return earliest;
  // Rebases the stored free time onto `base` by a signed 32-bit difference. Free at 1003 ms + 200
  // µs with base 1000 gives 3200 µs, and the later of that and `earliest` wins.
  const LineUs free =
      static_cast<LineUs>(static_cast<int32_t>(lineFreeMs_ - base)) * 1000 + lineFreeUs_;
  return std::max(free, earliest);
}

void Device::OccupyLineUntil(uint32_t base, LineUs end) {
  if (!Timed()) return;
  lineUsed_ = true;
  // Stored as absolute ms plus µs, so a later call with another base can rebase it.
  lineFreeMs_ = MsOf(base, end);
  lineFreeUs_ = static_cast<uint32_t>(end % 1000);
}

void Device::AdvanceTo(uint32_t nowMs) {
  // A wrap-safe comparison. The power-up is stamped with its due time, not with `nowMs`.
  if (power_ == Power::kStarting && static_cast<int32_t>(nowMs - powerUpAtMs_) >= 0) {
    PowerUp(powerUpAtMs_);
  }
}

void Device::PowerCycle(uint32_t nowMs) {
  // Works from any power state; a pending delayed power-up is superseded.
  PowerUp(nowMs);
}

void Device::PowerOff() {
  // Also drops a pending power-up from kStarting.
  power_ = Power::kFirmware;
}

void Device::PowerUp(uint32_t nowMs) {
  power_ = Power::kBootloader;
  std::vector<uint8_t>& settings = bootloader_.SettingsMemory();
  if (HasResetMarker(settings)) {
    // The factory contents take the size of the present settings memory.
    settings = FactorySettings(options_.fatVersion, settings.size());
    Log(nowMs, "EVT", "power-up: reset marker found, settings back to factory contents");
  } else {
    Log(nowMs, "EVT", "power-up: bootloader running");
  }
}

void Device::Log(uint32_t ms, const char* tag, const std::string& text) const {
  // Without a sink nothing is logged.
  if (log_) log_(FrameLogLine(ms, tag, text));
}

}  // namespace sim

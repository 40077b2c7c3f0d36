/*
 * Implements the in-memory service station: a link that counts its traffic, a device that loses
 * power at a chosen host write, a wait limit that presses Cancel, and a step runner that turns
 * boot:: step reports into exit statuses. Station wires PowerCutDevice onto the memory line of
 * port 1, so every frame the link writes reaches PowerCutDevice::HostWrote. Before the cut, that
 * frame goes to sim::Device and the echo and reply are delivered back to the line; after the cut,
 * it is swallowed. A power-cut run calls CutAt before a step and Recover before running the step
 * again. The free helpers build the expected settings and program memory that runs are compared
 * with.
 */
#include "memory_station.h"

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include "backup.h"
#include "commands.h"
#include "file_io.h"
#include "frame_codec.h"
#include "link_error.h"
#include "rom_image.h"
#include "run/device_session.h"
#include "run/exit_status.h"
#include "settings_layout.h"
#include "step_parts.h"
#include "upload.h"

namespace bench {

void CountingLink::Transact(const dl::RequestTiming& timing) {
  // The request is counted before the engine runs it, so a request that ends in a thrown error is
  // still counted.
  ++counts.requests;
  dl::TDL_RS::Transact(timing);
}

void CountingLink::TransactOnce(const dl::RequestTiming& timing) {
  ++counts.requests;
  dl::TDL_RS::TransactOnce(timing);
}

void CountingLink::Exchange() {
  ++counts.exchanges;
  try {
    dl::TDL_RS::Exchange();
  } catch (const dl::LinkError&) {
    ++counts.failedExchanges;
    throw;
  }
}

const char* CutKindName(CutKind kind) {
  switch (kind) {
    case CutKind::kBefore:
      return "before the request";
    case CutKind::kAfter:
      return "after the request, before its reply";
    case CutKind::kTorn:
      return "in the middle of a write";
  }
  // Reached only for a value outside the three enumerators.
  return "";
}

PowerCutDevice::PowerCutDevice(platform::MemoryLine& line, sim::DeviceOptions options)
    : device(std::move(options)) {
  // The hook captures this, so the object must keep its address while the line can call it;
  // Station holds it through a unique_ptr.
  line.onWrite = [this, &line](const std::vector<uint8_t>& bytes, uint32_t tick) {
    HostWrote(line, bytes, tick);
  };
  device.SetFrameLog([this](const std::string& text) { CountFaults(text); });
}

void PowerCutDevice::CutAt(uint32_t exchange, CutKind kind) {
  cutAt_ = exchange;
  cutKind_ = kind;
}

void PowerCutDevice::Recover(uint32_t garbageSeed) {
  powered_ = true;
  // Clearing the cut keeps the rerun from being cut again, even though writes_ keeps counting
  // until ResetCount.
  cutAt_.reset();
  device.PowerOff();
  // The same seed gives the same garbage; each 32-bit draw is truncated to its low byte.
  std::mt19937 random(garbageSeed);
  for (std::vector<uint8_t>* ram : {&device.BlockBuffer(), &device.SettingsBuffer()}) {
    for (uint8_t& byte : *ram) byte = static_cast<uint8_t>(random());
  }
}

void PowerCutDevice::HostWrote(platform::MemoryLine& line, const std::vector<uint8_t>& bytes,
                               uint32_t tick) {
  ++writes_;
  const std::optional<sim::Request> request = sim::ParseRequest(bytes);
  // An unparseable write is recorded as command 0, so write number i stays at index i-1 of
  // commands_.
  commands_.push_back(request ? request->command : 0);
  // After the cut, writes are still counted, but the device sees nothing and the host gets no
  // reply.
  if (!powered_) return;
  // writes_ is incremented before this test, so CutAt(3) cuts at the third write.
  if (cutAt_ && writes_ == *cutAt_) {
    powered_ = false;
    cutCommand_ = commands_.back();
    if (cutKind_ == CutKind::kBefore) return;
    // The settings are taken before the write is carried out, so that Tear can put back the part
    // of the region the cut did not reach.
    const std::vector<uint8_t> settingsBefore = device.SettingsMemory();
    // Carried out; neither its echo nor its reply ever reaches the host.
    device.HostWrote(bytes, tick);
    if (cutKind_ == CutKind::kTorn) Tear(bytes, settingsBefore);
    return;
  }
  // Normal path: each emission (the echo, then the reply) is delivered at its own time.
  for (const sim::Emission& e : device.HostWrote(bytes, tick)) line.Deliver(e.bytes, e.atMs);
}

void PowerCutDevice::Tear(const std::vector<uint8_t>& bytes,
                          const std::vector<uint8_t>& settingsBefore) {
  const std::optional<sim::Request> request = sim::ParseRequest(bytes);
  // The address fields take the first four data bytes; a shorter request is left whole.
  if (!request || request->data.size() < 4) return;
  if (request->command == boot::kProgramBlock) {
    // The block was erased, and only its first half programmed.
    const auto it = device.ProgramMemory().find(sim::ReadU32(request->data.data()));
    if (it == device.ProgramMemory().end()) return;
    // For a 256-byte block, bytes 128 to 255 become erased and bytes 0 to 127 keep the new data.
    std::fill(it->second.begin() + static_cast<std::ptrdiff_t>(it->second.size() / 2),
              it->second.end(), sim::kErasedByte);
  } else if (request->command == boot::kStoreSettingsRegion) {
    // The first half of the region written; the rest, and the entry's checksum, as before.
    const uint32_t address = sim::ReadU16(request->data.data());
    const uint32_t length = sim::ReadU16(request->data.data() + 2);
    std::vector<uint8_t>& now = device.SettingsMemory();
    if (address + length > now.size() || settingsBefore.size() != now.size()) return;
    std::vector<uint8_t> torn = settingsBefore;
    // For a length of 7, the first 3 bytes come from the new memory; the other bytes of the
    // region, and every byte outside it, come from before the write.
    std::copy_n(now.begin() + address, length / 2, torn.begin() + address);
    now = std::move(torn);
  }
}

void PowerCutDevice::CountFaults(const std::string& logLine) {
  static const std::string kTag = " EVT fault ";
  const size_t at = logLine.find(kTag);
  if (at == std::string::npos) return;
  ++faultedRequests;
  size_t from = at + kTag.size();
  // Each space-separated name after the tag is counted once per line; faultKinds keeps the order
  // in which names were first seen.
  while (from < logLine.size()) {
    size_t end = logLine.find(' ', from);
    if (end == std::string::npos) end = logLine.size();
    const std::string name = logLine.substr(from, end - from);
    auto kind = std::find_if(faultKinds.begin(), faultKinds.end(),
                             [&name](const auto& k) { return k.first == name; });
    if (kind == faultKinds.end()) kind = faultKinds.insert(faultKinds.end(), {name, 0});
    ++kind->second;
    from = end + 1;
  }
}

void WaitLimit::Arm(uint32_t ms) {
  // Each Arm measures the deadline from the current tick and clears an earlier expiry.
  deadline_ = clock_.TickMs() + ms;
  armed_ = true;
  expired_ = false;
}

void WaitLimit::ProcessMessages() {
  if (!armed_ || expired_ || !platform::TickAfter(clock_.TickMs(), deadline_)) return;
  platform::ScriptedProgress* progress = ui_.liveProgress;
  // While Cancel is hidden nothing happens and expired_ stays false, so a later call tries again.
  if (progress && progress->cancelVisible) {
    progress->cancelled = true;
    expired_ = true;
  }
}

int StepResult::ExitStatus() const {
  // The checks run in this order: a refused file gives status 3 before any other outcome is looked
  // at.
  if (fileError) return cli::kExitFileRefused;
  if (linkError) return cli::kExitFailed;
  // A wait given up ends as a failure; any other Cancel here is the user's Ctrl-C.
  if (outcome == boot::Outcome::Cancelled && !waitExpired) return cli::kExitInterrupted;
  return cli::StatusOf(outcome);
}

Station::Station(sim::DeviceOptions options, std::string folder) {
  // The device is attached before the link is made, so the first write the link makes already
  // reaches it.
  device = std::make_unique<PowerCutDevice>(serial.Line(platform::DefaultPortPath(1)),
                                            std::move(options));
  link = std::make_unique<CountingLink>(
      dl::LinkPlatform{serial, clock, messages, priority, ports, ui});
  boot::SetUpStepLine(*link);
  // env holds references to link, ui, files and the other members, so it must not outlive them.
  env = std::make_unique<boot::StepEnv>(
      boot::StepEnv{*link, ui, files, messages, clock, noUsb, state, std::move(folder)});
  // A fixed moment names the backups, so that runs are the same from one day to the next.
  env->now = [] { return boot::LocalDateTime{2026, 1, 2, 3, 4}; };
}

template <typename Run>
StepResult Station::RunStep(Run&& run) {
  // Only errors shown during this step count; earlier ones stay in ui.errors.
  const size_t errorsBefore = ui.errors.size();
  // The wait is armed anew for each step, so every step gets the full waitMs from its own start.
  messages.Arm(waitMs);
  StepResult result;
  const boot::StepReport report = run();
  result.outcome = report.outcome;
  result.fileError = report.outcome == boot::Outcome::Refused;
  result.linkError = report.outcome == boot::Outcome::Failed;
  result.waitExpired = messages.Expired();
  if (result.error.empty() && ui.errors.size() > errorsBefore)
    result.error = ui.errors[errorsBefore];
  if (result.error.empty() && result.waitExpired && result.outcome == boot::Outcome::Cancelled) {
    result.error = "the device did not answer within the wait";
  }
  result.portOpenAfter = serial.IsOpen();
  // Unused scripted answers are dropped, so they cannot answer a question from a later step.
  ui.fileChoices.clear();
  ui.confirmations.clear();
  return result;
}

StepResult Station::Backup(std::string* writtenPath) {
  return RunStep([this, writtenPath] {
    boot::StepReport report = boot::Backup(*env);
    if (writtenPath) *writtenPath = report.backupWritten;
    return report;
  });
}

StepResult Station::Upload(const std::string& romPath) {
  ui.fileChoices = {romPath};
  return RunStep([this] { return boot::Upload(*env); });
}

StepResult Station::Restore(const std::string& brevPath, std::vector<boot::WrittenEntry>& written) {
  // pic32boot-cli restore --yes answers the question Yes.
  ui.confirmations = {platform::kAnswerYes};
  ui.fileChoices = {brevPath};
  return RunStep([this, &written] {
    boot::StepReport report = boot::Restore(*env);
    written = report.entriesWritten;
    return report;
  });
}

StepResult Station::Verify(const std::vector<boot::WrittenEntry>& written,
                           boot::VerifyReport& report) {
  return RunStep([this, &written, &report] {
    boot::StepReport restored;
    restored.entriesWritten = written;
    boot::VerifyRestore(*env, restored);
    // Without a verify report, the caller gets a default one.
    report = restored.verify.value_or(boot::VerifyReport{});
    return restored;
  });
}

std::vector<uint8_t> CustomerSettings(uint16_t fatVersion, uint32_t seed) {
  std::vector<uint8_t> memory = sim::FactorySettings(fatVersion);
  std::mt19937 random(seed);
  for (const sim::FatEntry& entry : sim::ReadFat(memory)) {
    // The last four bytes of each entry are left for SealEntry: a 10-byte entry gets 6 random
    // bytes, and an entry of 4 bytes or fewer gets none.
    for (uint32_t k = 0; k + 4 < entry.length; ++k) {
      memory[entry.address + k] = static_cast<uint8_t>(random());
    }
    sim::SealEntry(memory, entry);
  }
  return memory;
}

std::vector<uint8_t> RestoredSettings(const std::vector<uint8_t>& before,
                                      const boot::SettingsFile& file) {
  std::vector<uint8_t> after = before;
  const std::vector<sim::FatEntry> device = sim::ReadFat(before);
  // Only entries present in both the file and the device are written; the file's entries are
  // numbered from 1, the device's vector from 0.
  const int32_t count = std::min<int32_t>(boot::FatEntryCount(file.Image.data()),
                                          static_cast<int32_t>(device.size()));
  for (int32_t i = 1; i <= count; ++i) {
    const boot::FatEntry own = boot::FatEntryAt(file.Image.data(), i);
    const sim::FatEntry& place = device[static_cast<size_t>(i - 1)];
    // With lengths of 20 and 16 and, for example, a 4-byte tail, 12 bytes are sent.
    const size_t send = std::min(own.length, place.length) - boot::kEntryTailBytes;
    // The file's image starts at kImageStartAddress, so an entry's offset in Image is its address
    // minus that start.
    std::copy_n(file.Image.begin() + (own.address - boot::kImageStartAddress), send,
                after.begin() + place.address);
    sim::SealEntry(after, place);
  }
  return after;
}

std::map<uint32_t, std::vector<uint8_t>> ImageMemory(const std::vector<uint8_t>& rom) {
  std::map<uint32_t, std::vector<uint8_t>> memory;
  const std::optional<boot::RomImage> image = boot::ParseRomImage(rom);
  if (!image) throw std::invalid_argument("not a firmware image");
  for (size_t i = 0; i < image->BlockCount(); ++i) {
    // Each block is copied whole, as kBlockBytes bytes, under its load address.
    memory[image->BlockAddress(i)].assign(image->Block(i), image->Block(i) + boot::kBlockBytes);
  }
  return memory;
}

TempFolder::TempFolder(const char* prefix) {
  std::string pattern = std::string("/tmp/") + prefix + "XXXXXX";
  // mkdtemp replaces the XXXXXX in the buffer itself, so pattern becomes the created path.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
  path_ = pattern;
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  // Errors are ignored, so the destructor never throws.
  std::filesystem::remove_all(path_, ignored);
}

std::vector<std::string> TempFolder::Names() const {
  std::vector<std::string> names;
  // directory_iterator yields names in no set order and throws if the folder cannot be read.
  for (const auto& entry : std::filesystem::directory_iterator(path_)) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  if (!platform::WriteFileWhole(path, bytes)) throw std::runtime_error("cannot write " + path);
}

}  // namespace bench

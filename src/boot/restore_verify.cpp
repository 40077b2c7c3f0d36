#include "restore_verify.h"

#include <cstdio>
#include <map>

#include "boot_texts.h"
#include "commands.h"
#include "settings_file.h"
#include "step_parts.h"
#include "user_interface.h"

namespace boot {

namespace {

std::string Hex(unsigned value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*X", digits, value);
  return text;
}

// The byte the device should hold at one address: what the last entry written there sent, or
// nothing where the device wrote its own checksum last.
struct Expected {
  int entry = 0;
  std::optional<uint8_t> value;
};

// Plays the entries back in the order they were written. Addresses are counted without wrapping
// and only those of the 16-bit settings memory are kept (the restore refuses a table that reaches
// past it).
std::map<uint32_t, Expected> ExpectedMemory(const std::vector<WrittenEntry>& written) {
  std::map<uint32_t, Expected> memory;
  const auto set = [&memory](uint32_t address, const Expected& byte) {
    if (address < kSettingsAddressSpace) memory[address] = byte;
  };
  for (const WrittenEntry& entry : written) {
    for (size_t k = 0; k < entry.sent.size(); ++k) {
      set(entry.deviceAddress + static_cast<uint32_t>(k), {entry.number, entry.sent[k]});
    }
    const uint32_t tail = uint32_t{entry.deviceAddress} + entry.regionLength;
    for (uint32_t k = 0; k < kEntryTailBytes; ++k) set(tail + k, {entry.number, std::nullopt});
  }
  return memory;
}

}  // namespace

std::string DifferenceText(const VerifyDifference& d) {
  return "Проверка не пройдена: запись " + std::to_string(d.entry) + ", адрес 0x" +
         Hex(d.address, 4) + ": в МК " + Hex(d.device, 2) + ", в файле " + Hex(d.file, 2) + ".";
}

void VerifyRestore(StepEnv& env, StepReport& report) {
  const std::vector<WrittenEntry>& written = report.entriesWritten;
  const StepReport checked = RunReported(env, [&env, &written](StepReport& own) {
    VerifyReport& result = own.verify.emplace();
    result.entriesChecked = static_cast<int>(written.size());
    const std::map<uint32_t, Expected> expected = ExpectedMemory(written);
    // The pages to read, each once, in rising order.
    std::map<uint32_t, std::vector<uint8_t>> pages;
    for (const auto& [address, byte] : expected) {
      if (byte.value) pages[address / kPageBytes];
    }

    dl::TDL_RS& link = env.link;
    const PortSession port(link);
    const std::unique_ptr<platform::Progress> progress = env.ui.CreateProgress();
    progress->SetCancelVisible(false);
    StartGaugePhase(*progress, texts::kVerifyingSettings, env);
    size_t read = 0;
    for (auto& [number, bytes] : pages) {
      bytes.resize(kPageBytes);
      ReadSettingsPage(link, static_cast<uint16_t>(number), bytes.data());
      progress->SetProgress(RoundHalfEven(++read * 100, pages.size()));
    }

    for (const auto& [address, byte] : expected) {
      if (!byte.value) continue;
      const uint8_t device = pages.at(address / kPageBytes)[address % kPageBytes];
      ++result.bytesChecked;
      if (device != *byte.value) {
        result.firstDifference =
            VerifyDifference{byte.entry, static_cast<uint16_t>(address), device, *byte.value};
        ShowError(env, own, DifferenceText(*result.firstDifference));
        return Outcome::Failed;
      }
    }
    // A check that compared no byte has verified nothing, and must not say so.
    ShowInformation(
        env, own,
        result.bytesChecked == 0 ? boot::texts::kNothingToVerify : texts::kSettingsVerified);
    return Outcome::Done;
  });
  report.stage = Stage::Verify;
  report.outcome = checked.outcome;
  report.verify = checked.verify;
  // What the read-back proved: a byte that differs, or every byte as written. A read-back that
  // ended early or compared nothing leaves the settings unverified.
  if (checked.verify && checked.verify->firstDifference) {
    report.deviceState = DeviceState::SettingsDiffer;
  } else if (checked.Verified().value_or(false)) {
    report.deviceState = DeviceState::Serviced;
  }
  if (!checked.message.empty()) report.message = checked.message;
}

}  // namespace boot

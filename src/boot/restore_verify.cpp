#include "restore_verify.h"

#include <cstdio>
#include <map>
#include <stdexcept>

#include "commands.h"
#include "step_parts.h"
#include "user_interface.h"

namespace boot {

namespace {

std::string Hex(unsigned value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*X", digits, value);
  return text;
}

// The pages a range of settings memory covers, in order.
void AddPages(std::vector<uint16_t>& pages, uint32_t address, uint32_t length) {
  if (length == 0) return;
  for (uint32_t p = address / kPageBytes; p <= (address + length - 1) / kPageBytes; ++p) {
    if (pages.empty() || pages.back() < p) pages.push_back(static_cast<uint16_t>(p));
  }
}

}  // namespace

std::string DifferenceText(const VerifyDifference& d) {
  return "Проверка не пройдена: запись " + std::to_string(d.entry) + ", адрес 0x" +
         Hex(d.address, 4) + ": в МК " + Hex(d.device, 2) + ", в файле " + Hex(d.file, 2) + ".";
}

Outcome VerifyRestore(StepEnv& env, const SettingsFile& file,
                      const std::vector<WrittenEntry>& written, VerifyReport& report) {
  report = {};
  dl::TDL_RS& link = env.link;
  std::vector<uint16_t> pages;
  for (const WrittenEntry& entry : written) {
    // The file's bytes of the entry start at its own address in the file's table.
    const FatEntry own = FatEntryAt(file.Image.data(), entry.number);
    if (entry.number < 1 || entry.number > kMaxFatEntries || own.address < kImageStartAddress ||
        size_t{own.address} - kImageStartAddress + entry.sendLength > file.Image.size()) {
      throw std::invalid_argument("entry " + std::to_string(entry.number) +
                                  " was not written from this file");
    }
    AddPages(pages, entry.deviceAddress, entry.sendLength);
  }

  const PortSession port(link);
  const std::unique_ptr<platform::Progress> progress = platform::CurrentUi().CreateProgress();
  progress->SetCancelVisible(false);
  StartGaugePhase(*progress, texts::kVerifyingSettings, env);
  link.ReplyTimeout = kIdentifyReplyMs;
  std::map<uint16_t, std::vector<uint8_t>> memory;
  for (size_t i = 0; i < pages.size(); ++i) {
    std::vector<uint8_t>& page = memory[pages[i]];
    page.resize(kPageBytes);
    ReadSettingsPage(link, pages[i], page.data());
    progress->SetProgress(RoundHalfEven((i + 1) * 100, pages.size()));
  }

  for (const WrittenEntry& entry : written) {
    const FatEntry own = FatEntryAt(file.Image.data(), entry.number);
    ++report.entriesChecked;
    for (uint32_t k = 0; k < entry.sendLength; ++k) {
      const uint32_t address = entry.deviceAddress + k;
      const uint8_t device = memory[static_cast<uint16_t>(address / kPageBytes)][address % kPageBytes];
      const uint8_t expected = file.Image[own.address - kImageStartAddress + k];
      ++report.bytesChecked;
      if (device != expected) {
        report.firstDifference =
            VerifyDifference{entry.number, static_cast<uint16_t>(address), device, expected};
        platform::ErrorBox(DifferenceText(*report.firstDifference));
        return Outcome::Failed;
      }
    }
  }
  platform::InfoBox(texts::kSettingsVerified);
  return Outcome::Done;
}

}  // namespace boot

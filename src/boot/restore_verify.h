#pragma once
// Checking a restore: right after boot::Restore, while the device is still in its bootloader, the
// settings memory of every entry written is read back page by page and compared with the file's
// bytes of that entry (the bytes sent; the entry's last 4 bytes are the device's own checksum and
// the rest of a longer region keeps the device's values, so neither is compared). The outcome is
// shown to the user: Done when everything matches, Failed with the first difference. A link
// failure leaves as a dl::LinkError.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "restore.h"
#include "settings_file.h"
#include "step_env.h"

namespace boot {

namespace texts {
inline constexpr char kVerifyingSettings[] = "Проверка записанных настроек...";
inline constexpr char kSettingsVerified[] = "Проверено: настройки в МК совпадают с файлом.";
}  // namespace texts

struct VerifyDifference {
  int entry = 0;         // from 1
  uint16_t address = 0;  // settings-memory address of the byte
  uint8_t device = 0;    // what the device holds
  uint8_t file = 0;      // what the file holds
};

struct VerifyReport {
  int entriesChecked = 0;
  size_t bytesChecked = 0;
  std::optional<VerifyDifference> firstDifference;
};

// "Проверка не пройдена: запись 3, адрес 0x00EE: в МК 5A, в файле 00."
std::string DifferenceText(const VerifyDifference& difference);

// `written` as boot::Restore reported it through its onEntry callback for `file`.
Outcome VerifyRestore(StepEnv& env, const SettingsFile& file,
                      const std::vector<WrittenEntry>& written, VerifyReport& report);

}  // namespace boot

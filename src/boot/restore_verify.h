#pragma once
// Checking a restore: right after boot::Restore, while the device is still in its bootloader, the
// settings memory the restore wrote is read back and compared with the bytes it sent, as
// boot::Restore reported them (not the file again, which may have changed since).
//
// What the device should hold follows from the entries in the order they were written, whatever
// order and overlaps the device's table gives them: a later entry's bytes replace an earlier
// one's, and the 4 bytes behind each region are the device's own checksum, so they are compared
// only where a later entry's bytes cover them. The rest of a longer region keeps the device's
// values and is not compared. Every page holding a compared byte is read once, in rising order.
// The outcome is shown to the user: Done when everything matches, Failed with the first
// difference (the lowest address). A link failure leaves as a dl::LinkError.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "restore.h"
#include "step_env.h"

namespace boot {

namespace texts {
inline constexpr char kVerifyingSettings[] = "Проверка записанных настроек...";
inline constexpr char kSettingsVerified[] = "Проверено: настройки в МК совпадают с файлом.";
}  // namespace texts

struct VerifyDifference {
  int entry = 0;         // from 1: the entry whose byte the device should hold there
  uint16_t address = 0;  // settings-memory address of the byte
  uint8_t device = 0;    // what the device holds
  uint8_t file = 0;      // what the restore sent
};

struct VerifyReport {
  int entriesChecked = 0;
  size_t bytesChecked = 0;
  std::optional<VerifyDifference> firstDifference;
};

// "Проверка не пройдена: запись 3, адрес 0x00EE: в МК 5A, в файле 00."
std::string DifferenceText(const VerifyDifference& difference);

// `written` as boot::Restore reported it through its onEntry callback, in that order.
Outcome VerifyRestore(StepEnv& env, const std::vector<WrittenEntry>& written, VerifyReport& report);

}  // namespace boot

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
// difference (the lowest address), or Failed with the link's message.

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

// "Проверка не пройдена: запись 3, адрес 0x00EE: в МК 5A, в файле 00."
std::string DifferenceText(const VerifyDifference& difference);

// Checks the entries `report` (a restore's, ended Done) says were written; the report then ends
// at the Verify stage with the outcome of the check and its VerifyReport.
void VerifyRestore(StepEnv& env, StepReport& report);

}  // namespace boot

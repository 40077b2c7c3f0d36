/*
 * Writes a device's settings memory, its loader image (only when the device has a loader) and each
 * programmed block into a dump folder, one file each. PrepareDumpDir first makes sure the folder
 * exists and is writable. Every file goes through WriteFileAtomically, and the first failure stops
 * the dump with its message in `error`.
 */
#include "dump.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "file_util.h"

namespace sim {

std::string BlockFileName(uint32_t address) {
  char name[32];
  // %08X pads to eight upper-case hex digits, so 0x9D000000 gives block_9D000000.bin; that is 18
  // characters, which fit the 32-byte buffer with the terminator.
  std::snprintf(name, sizeof name, "block_%08X.bin", static_cast<unsigned>(address));
  return name;
}

bool PrepareDumpDir(const std::string& dir, std::string& error) {
  std::error_code code;
  std::filesystem::create_directories(dir, code);
  if (code) {
    error = "cannot create folder " + dir + ": " + code.message();
    return false;
  }
  if (!std::filesystem::is_directory(dir, code)) {
    error = dir + " is not a folder";
    return false;
  }
  // Files are created in the folder, so it must be writable and searchable.
  if (::access(dir.c_str(), W_OK | X_OK) != 0) {
    error = "cannot write into folder " + dir + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

bool DumpStores(Device& device, const std::string& dir, std::string& error) {
  // The folder is checked again here, so a folder removed or made read-only since start-up is
  // still reported. Files written before a later failure stay in place.
  if (!PrepareDumpDir(dir, error)) return false;
  const std::filesystem::path folder(dir);
  if (!WriteFileAtomically((folder / "settings.bin").string(), device.SettingsMemory(), error)) {
    return false;
  }
  if (device.HasLoader() && !WriteFileAtomically((folder / kLoaderImageFile).string(),
                                                 device.LoaderState().Image(), error)) {
    return false;
  }
  for (const auto& [address, block] : device.ProgramMemory()) {
    if (!WriteFileAtomically((folder / BlockFileName(address)).string(), block, error)) {
      return false;
    }
  }
  return true;
}

}  // namespace sim

#include "dump.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "file_util.h"

namespace sim {

std::string BlockFileName(uint32_t address) {
  char name[32];
  std::snprintf(name, sizeof name, "block_%08X.bin", static_cast<unsigned>(address));
  return name;
}

bool DumpStores(Device& device, const std::string& dir, std::string& error) {
  std::error_code code;
  std::filesystem::create_directories(dir, code);
  if (code) {
    error = "cannot create " + dir + ": " + code.message();
    return false;
  }
  const std::filesystem::path folder(dir);
  if (!WriteFileAtomically((folder / "settings.bin").string(), device.SettingsMemory(), error)) {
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

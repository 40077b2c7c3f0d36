#include "port_table.h"

#include "IniFls.h"

namespace platform {

std::string DefaultPortPath(int n) {
  if (n >= 1 && n <= 8) return "/dev/ttyACM" + std::to_string(n - 1);
  if (n >= 9 && n <= 16) return "/dev/ttyUSB" + std::to_string(n - 9);
  if (n >= 17 && n <= 32) return "/dev/ttyS" + std::to_string(n - 17);
  return {};
}

std::string PortTable::PathOf(int n) const {
  if (n < kFirstPort || n > kLastPort) return {};
  const auto it = bindings_.find(n);
  return it != bindings_.end() ? it->second : DefaultPortPath(n);
}

void PortTable::Bind(int n, const std::string& path) {
  if (n >= kFirstPort && n <= kLastPort) bindings_[n] = path;
}

void PortTable::LoadBindings(const TMIniFile& ini) {
  for (int n = kFirstPort; n <= kLastPort; ++n) {
    const auto path = ini.ReadValue("Ports", "COM" + std::to_string(n));
    // Only a plain absolute path is taken: the value names a device, never a command or option.
    if (path && !path->empty() && path->front() == '/') Bind(n, *path);
  }
}

}  // namespace platform

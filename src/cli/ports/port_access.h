#pragma once
// What the user is told when a port's device exists but this user may not open it.

#include <string>
#include <vector>

namespace cli {

// The lines that say this user may not open `path` (errno `error`), and how to fix it when the
// reason is a missing permission.
std::vector<std::string> NoAccessText(const std::string& path, int error);

}  // namespace cli

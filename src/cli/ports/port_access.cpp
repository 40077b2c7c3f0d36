/*
 * Builds the lines shown when a port's device exists but this user cannot open it.
 */
#include "ports/port_access.h"

#include <cerrno>
#include <cstring>

#include "cli_texts.h"

namespace cli {

std::vector<std::string> NoAccessText(const std::string& path, int error) {
  std::vector<std::string> lines{texts::kPortNoAccess + path + " (" + std::strerror(error) + ")."};
  // Only permission errors, EACCES or EPERM, add the hint.
  if (error == EACCES || error == EPERM) lines.push_back(texts::kPortNoAccessHint);
  return lines;
}

}  // namespace cli

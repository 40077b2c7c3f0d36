#pragma once
// Texts that come from outside the program made safe to print on a terminal
// (platform::TerminalSafe, which says how), under the command line's own name.

#include <string>

#include "text_escape.h"

namespace cli {

inline std::string TerminalSafe(const std::string& text) {
  return platform::TerminalSafe(text);
}

}  // namespace cli

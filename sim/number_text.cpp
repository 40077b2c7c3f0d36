/*
 * Reads one bounded unsigned number, decimal or 0x hex, and refuses text with anything left over.
 */
#include "number_text.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>

namespace sim {

bool ParseNumber(const std::string& text, uint32_t max, uint32_t& out) {
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  const std::string digits = hex ? text.substr(2) : text;
  // The first-digit check stops strtoull from taking leading spaces or a sign; "0x" alone stays
  // decimal and fails at its x.
  if (digits.empty() || !std::isxdigit(static_cast<unsigned char>(digits[0]))) return false;
  errno = 0;
  char* end = nullptr;
  const unsigned long long value = std::strtoull(digits.c_str(), &end, hex ? 16 : 10);
  if (*end != '\0' || errno == ERANGE || value > max) return false;
  out = static_cast<uint32_t>(value);
  return true;
}

}  // namespace sim

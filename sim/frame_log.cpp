/*
 * Formats frame-log text: bytes become upper-case hex pairs separated by single spaces, and a line
 * joins the tick, tag and text with spaces.
 */
#include "frame_log.h"

namespace sim {

std::string HexBytes(const std::vector<uint8_t>& bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(bytes.size() * 3);
  for (uint8_t byte : bytes) {
    if (!text.empty()) text += ' ';
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0x0F];
  }
  return text;
}

std::string FrameLogLine(uint32_t ms, const char* tag, const std::string& text) {
  return std::to_string(ms) + " " + tag + " " + text;
}

}  // namespace sim

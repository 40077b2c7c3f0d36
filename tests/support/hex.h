#pragma once
// Frames as text in tests: "06 FC 01 00 01 FC".

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

inline std::string Hex(const std::vector<uint8_t>& bytes) {
  std::string text;
  char part[4];
  for (uint8_t b : bytes) {
    std::snprintf(part, sizeof part, "%02X ", b);
    text += part;
  }
  if (!text.empty()) text.pop_back();
  return text;
}

// The request frame of the bootloader command `command` with data `data`, as the host must send it.
inline std::vector<uint8_t> BootRequest(uint8_t command, const std::vector<uint8_t>& data) {
  std::vector<uint8_t> frame{static_cast<uint8_t>(data.size() + 6), 0xFC, 0x01, 0x00, command};
  for (uint8_t b : data) frame.push_back(b);
  unsigned sum = 0;
  for (uint8_t b : frame) sum += b;
  frame.push_back(static_cast<uint8_t>((256 - sum % 256) % 256));
  return frame;
}

#pragma once
// A link object over the in-memory port system and a virtual clock, with a scripted user.

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "DL_RS232.h"
#include "memory_serial.h"
#include "scripted_ui.h"

using Bytes = std::vector<uint8_t>;

// The link's texts for no answer at all and for a gap inside a frame.
inline const std::string kNoLink =
    "RS232. Нет связи. Проверьте правильность соединения PC и устройства.";
inline const std::string kByteGap = "RS232. Ошибка задержки приема внутри блока.";

class LinkFixture : public ::testing::Test {
 protected:
  // Makes ports `free` present and free, then the link (which probes them).
  void MakeLink(std::initializer_list<int> free) {
    for (int n : free) serial.Line(platform::DefaultPortPath(n));
    link = std::make_unique<dl::TDL_RS>(
        dl::LinkPlatform{serial, clock, messages, priority, ports, ui});
  }
  platform::MemoryLine& LineOf(int n) { return serial.Line(platform::DefaultPortPath(n)); }

  platform::VirtualClock clock{1000};
  platform::MemorySerialHandle serial{clock};
  platform::NoMessageLoop messages;
  platform::CountingPriority priority;
  platform::PortTable ports;
  platform::ScriptedUi ui;
  std::unique_ptr<dl::TDL_RS> link;
};

// A valid frame from address, header bytes, command and data: the length byte and checksum added.
inline Bytes MakeFrame(const Bytes& body) {
  Bytes frame;
  frame.reserve(body.size() + 2);
  frame.push_back(static_cast<uint8_t>(body.size() + 2));
  for (uint8_t b : body) frame.push_back(b);
  unsigned sum = 0;
  for (uint8_t b : frame) sum += b;
  frame.push_back(static_cast<uint8_t>((256 - sum % 256) % 256));
  return frame;
}

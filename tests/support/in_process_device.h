#pragma once
// The simulated device wired to an in-memory port: what the host writes goes to the device model
// at the virtual tick of the write, and what the device sends back becomes readable at the ticks
// the model gives.

#include <string>
#include <vector>

#include "device.h"
#include "memory_serial.h"

class InProcessDevice {
 public:
  InProcessDevice(platform::MemoryLine& line, sim::DeviceOptions options)
      : device(std::move(options)) {
    line.onWrite = [this, &line](const std::vector<uint8_t>& bytes, uint32_t tick) {
      for (const sim::Emission& e : device.HostWrote(bytes, tick)) line.Deliver(e.bytes, e.atMs);
    };
    device.SetFrameLog([this](const std::string& text) { log.push_back(text); });
  }

  // The frames the host sent, as hex text, in order.
  std::vector<std::string> HostFrames() const {
    std::vector<std::string> frames;
    for (const std::string& line : log) {
      const auto at = line.find(" H>D ");
      if (at != std::string::npos) frames.push_back(line.substr(at + 5));
    }
    return frames;
  }

  sim::Device device;
  std::vector<std::string> log;
};

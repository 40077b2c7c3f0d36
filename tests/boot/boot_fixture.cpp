/*
 * Builds the world a step test runs in and reads back what the host sent. MakeDevice first creates
 * the simulated device on port 1's memory line, then the link over the shared serial, clock and
 * ui, and then the StepEnv that refers to that link. So it must run before env, link or any of the
 * frame helpers are used. The frame helpers work on the device's record of host frames as hex
 * text, picking fields out by their fixed character positions.
 */
#include "boot_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

StepFixture::StepFixture() = default;

StepFixture::~StepFixture() = default;

sim::DeviceOptions StepFixture::DefaultOptions() {
  sim::DeviceOptions options;
  options.powerDelayMs = 0;
  return options;
}

void StepFixture::MakeDevice(sim::DeviceOptions options) {
  device = std::make_unique<InProcessDevice>(Line(), std::move(options));
  link =
      std::make_unique<dl::TDL_RS>(dl::LinkPlatform{serial, clock, messages, priority, ports, ui});
  boot::SetUpStepLine(*link);
  env = std::make_unique<boot::StepEnv>(
      boot::StepEnv{*link, ui, files, messages, clock, noUsb, state, folder_.Path()});
}

std::vector<std::string> StepFixture::FramesOf(uint8_t command) const {
  std::vector<std::string> out;
  char tag[8];
  std::snprintf(tag, sizeof tag, " %02X", command);
  for (const std::string& frame : Frames()) {
    // Length, address FC, header 01 00, then the command byte.
    if (frame.size() >= 14 && frame.compare(11, 3, tag) == 0) out.push_back(frame);
  }
  return out;
}

std::vector<int> StepFixture::Commands() const {
  std::vector<int> out;
  for (const std::string& frame : Frames())
    out.push_back(std::stoi(frame.substr(12, 2), nullptr, 16));
  return out;
}

std::string StepFixture::WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) {
  const std::string path = folder_.File(name);
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  return path;
}

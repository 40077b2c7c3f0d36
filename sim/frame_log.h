#pragma once
// Lines of the frame log: "<ms> <tag> <text>", where <ms> is the device's millisecond tick.
//   H>D  a complete frame from the host, as hex bytes separated by spaces
//   D>H  bytes the device sends back (a reply, or the part of one that a fault lets through),
//        stamped with the time they are due on the line
//   EVT  an event in words: power-up, a refused frame, a fault that hit, ...
// The echo of the host's bytes is not logged.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace sim {

using FrameLogSink = std::function<void(const std::string& line)>;

std::string HexBytes(const std::vector<uint8_t>& bytes);
std::string FrameLogLine(uint32_t ms, const char* tag, const std::string& text);

}  // namespace sim

/*
 * Helpers that drive a simulated device one request at a time. Call and CallAt build a request
 * frame, feed it to the device at a given tick, drop the echo if one is on, and parse what comes
 * back with the same frame codec. The parsed reply is checked with gtest expectations: the address
 * must match, the header must be 1 and the command must match. Small byte builders (Hex, Word,
 * Concat) make the arguments.
 */
#include "test_support.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <sstream>

#include "frame_codec.h"

namespace simtest {

std::vector<uint8_t> Hex(const std::string& text) {
  std::istringstream in(text);
  std::vector<uint8_t> bytes;
  unsigned value = 0;
  while (in >> std::hex >> value) bytes.push_back(static_cast<uint8_t>(value));
  return bytes;
}

sim::DeviceOptions QuietOptions() {
  sim::DeviceOptions options;
  options.echo = false;
  options.powerDelayMs = 0;
  return options;
}

std::vector<uint8_t> ReplyBytes(const std::vector<sim::Emission>& emissions, bool echoed) {
  std::vector<uint8_t> bytes;
  // When echo is on, the first emission is the echo of the request and is skipped.
  for (size_t i = echoed ? 1 : 0; i < emissions.size(); ++i) {
    bytes.insert(bytes.end(), emissions[i].bytes.begin(), emissions[i].bytes.end());
  }
  return bytes;
}

std::optional<std::vector<uint8_t>> Call(sim::Device& device, uint8_t command,
                                         const std::vector<uint8_t>& args, uint32_t nowMs) {
  return CallAt(device, sim::kBootloaderAddress, command, args, nowMs);
}

std::optional<std::vector<uint8_t>> CallAt(sim::Device& device, uint8_t address, uint8_t command,
                                           const std::vector<uint8_t>& args, uint32_t nowMs) {
  const std::vector<uint8_t> request = sim::BuildRequest(address, command, args);
  const bool echo = device.Options().echo;
  const auto emissions = device.HostWrote(request, nowMs);
  // With echo, the first emission must be the request exactly; no emission at all counts as a
  // failure.
  if (echo) {
    EXPECT_FALSE(emissions.empty());
    if (emissions.empty()) return std::nullopt;
    EXPECT_EQ(emissions[0].bytes, request);
  }
  const std::vector<uint8_t> reply = ReplyBytes(emissions, echo);
  // Silence is not a failure: the caller receives nullopt.
  if (reply.empty()) return std::nullopt;
  // The reply uses the request frame format, so ParseRequest reads it. The header field then
  // distinguishes a reply (1) from a request.
  const auto parsed = sim::ParseRequest(reply);
  EXPECT_TRUE(parsed.has_value());
  if (!parsed) return std::nullopt;
  EXPECT_EQ(parsed->address, address);
  EXPECT_EQ(parsed->header, 1);
  EXPECT_EQ(parsed->command, command);
  return parsed->data;
}

std::vector<uint8_t> Word(uint16_t value) {
  // Low byte first, so 0x1234 becomes 34 12.
  return {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
}

// `a` is taken by value, so it is extended in place and returned without touching the caller's
// vector.
std::vector<uint8_t> Concat(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

}  // namespace simtest

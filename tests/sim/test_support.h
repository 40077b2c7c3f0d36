#pragma once
// Helpers shared by the simulator's tests.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "device.h"
#include "temp_dir.h"

namespace simtest {

// "06 FC 01 00 01 FC" -> bytes.
std::vector<uint8_t> Hex(const std::string& text);

// The host's Identify request to the bootloader.
inline const std::vector<uint8_t> kIdentify = Hex("06 FC 01 00 01 FC");
// The default simulated device's reply to it.
inline const std::vector<uint8_t> kIdentifyReply = Hex("0D FC 01 00 01 07 02 81 53 49 4D 01 81");

// A device that answers at once and does not echo, for tests about commands.
sim::DeviceOptions QuietOptions();

// All bytes of `emissions` after the echo (when `echoed`), in order.
std::vector<uint8_t> ReplyBytes(const std::vector<sim::Emission>& emissions, bool echoed);

// Sends command `command` with `args` to address 252 at `nowMs`. Returns the reply's data when a
// valid reply to that command came back, nothing when the line stayed silent; a reply that is not
// a valid frame for the command fails the test.
std::optional<std::vector<uint8_t>> Call(sim::Device& device, uint8_t command,
                                         const std::vector<uint8_t>& args = {}, uint32_t nowMs = 0);
// The same for a request to `address` (a loader at 240 or 241), whose reply must come from there.
std::optional<std::vector<uint8_t>> CallAt(sim::Device& device, uint8_t address, uint8_t command,
                                           const std::vector<uint8_t>& args = {},
                                           uint32_t nowMs = 0);

std::vector<uint8_t> Word(uint16_t value);
std::vector<uint8_t> Concat(std::vector<uint8_t> a, const std::vector<uint8_t>& b);

}  // namespace simtest

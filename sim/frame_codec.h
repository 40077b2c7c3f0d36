#pragma once
// Frames on the device's serial line, coded independently of the host's own frame code so that the
// two check each other. A frame is: length byte (whole frame, 0 meaning 256), address, header word
// (01 00; 00 00 in the host's device query), command, data, and a checksum byte that makes the sum
// of all bytes 0 modulo 256. Multi-byte values are little-endian.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sim {

constexpr uint8_t kBootloaderAddress = 252;
constexpr uint8_t kBusyCommand = 255;
constexpr size_t kMinFrameLength = 6;  // length, address, header word, command, checksum
constexpr size_t kMaxFrameLength = 256;

struct Request {
  uint8_t address = 0;
  uint16_t header = 0;
  uint8_t command = 0;
  std::vector<uint8_t> data;
};

// The byte that, appended to `bytes`, makes their sum 0 modulo 256.
uint8_t ChecksumFor(const std::vector<uint8_t>& bytes);

// Builds a complete frame. `data` may hold at most kMaxFrameLength - 6 bytes.
std::vector<uint8_t> BuildFrame(uint8_t address, uint16_t header, uint8_t command,
                                const std::vector<uint8_t>& data);

// A request as the host sends it: header word 1.
std::vector<uint8_t> BuildRequest(uint8_t address, uint8_t command,
                                  const std::vector<uint8_t>& data = {});

// A reply of the bootloader: address 252, header word 1, `command` echoing the request's.
std::vector<uint8_t> BuildReply(uint8_t command, const std::vector<uint8_t>& data = {});

// Decodes one complete frame. Returns nothing when the frame is shorter than 6 bytes, its length
// byte does not match its size, or its checksum is wrong; `why` then names the fault.
std::optional<Request> ParseRequest(const std::vector<uint8_t>& frame, std::string* why = nullptr);

// Little-endian readers and writers for the argument fields.
uint16_t ReadU16(const uint8_t* p);
uint32_t ReadU32(const uint8_t* p);
void AppendU16(std::vector<uint8_t>& out, uint16_t value);
void AppendU32(std::vector<uint8_t>& out, uint32_t value);
void WriteU16(uint8_t* p, uint16_t value);
void WriteU32(uint8_t* p, uint32_t value);

}  // namespace sim

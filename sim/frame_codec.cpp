/*
 * Builds and parses serial frames. BuildFrame lays out the length byte, address, little-endian
 * header, command, data and checksum. ParseRequest checks the length and checksum before splitting
 * a received frame into a Request.
 */
#include "frame_codec.h"

#include <numeric>

namespace sim {

uint8_t ChecksumFor(const std::vector<uint8_t>& bytes) {
  const unsigned sum = std::accumulate(bytes.begin(), bytes.end(), 0u);
  // Example: a sum of 0x1FE leaves 0xFE, which gives 0x02. A low byte of 0 gives 0x100, which the
  // cast turns into 0.
  return static_cast<uint8_t>(0x100 - (sum & 0xFF));
}

std::vector<uint8_t> BuildFrame(uint8_t address, uint16_t header, uint8_t command,
                                const std::vector<uint8_t>& data) {
  std::vector<uint8_t> frame;
  frame.reserve(data.size() + kMinFrameLength);
  // The length counts the whole frame. With 250 data bytes the frame is 256 bytes long, stored as
  // 0, which ParseRequest and FrameAssembler read back as 256.
  frame.push_back(static_cast<uint8_t>((data.size() + kMinFrameLength) & 0xFF));
  frame.push_back(address);
  AppendU16(frame, header);
  frame.push_back(command);
  frame.insert(frame.end(), data.begin(), data.end());
  frame.push_back(ChecksumFor(frame));
  return frame;
}

std::vector<uint8_t> BuildRequest(uint8_t address, uint8_t command,
                                  const std::vector<uint8_t>& data) {
  return BuildFrame(address, 1, command, data);
}

std::vector<uint8_t> BuildReply(uint8_t command, const std::vector<uint8_t>& data) {
  return BuildFrame(kBootloaderAddress, 1, command, data);
}

std::optional<Request> ParseRequest(const std::vector<uint8_t>& frame, std::string* why) {
  auto refuse = [why](const char* text) -> std::optional<Request> {
    if (why != nullptr) *why = text;
    return std::nullopt;
  };
  if (frame.size() < kMinFrameLength) return refuse("frame shorter than 6 bytes");
  const size_t declared = frame[0] == 0 ? kMaxFrameLength : frame[0];
  if (declared != frame.size()) return refuse("length byte does not match the frame");
  const unsigned sum = std::accumulate(frame.begin(), frame.end(), 0u);
  // For a correct frame, summing the checksum byte along with all the others gives 0 modulo 256,
  // so no separate comparison is needed.
  if ((sum & 0xFF) != 0) return refuse("bad checksum");
  Request request;
  request.address = frame[1];
  request.header = ReadU16(&frame[2]);
  request.command = frame[4];
  // The data are the bytes between the command at index 4 and the trailing checksum, so a 6-byte
  // frame yields none. The size check above guarantees that indices 0 to 5 exist.
  request.data.assign(frame.begin() + 5, frame.end() - 1);
  return request;
}

uint16_t ReadU16(const uint8_t* p) {
  // The first byte is the low byte: bytes 34 12 read as 0x1234.
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t ReadU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

void AppendU16(std::vector<uint8_t>& out, uint16_t value) {
  out.push_back(static_cast<uint8_t>(value));
  out.push_back(static_cast<uint8_t>(value >> 8));
}

void AppendU32(std::vector<uint8_t>& out, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

void WriteU16(uint8_t* p, uint16_t value) {
  p[0] = static_cast<uint8_t>(value);
  p[1] = static_cast<uint8_t>(value >> 8);
}

void WriteU32(uint8_t* p, uint32_t value) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace sim

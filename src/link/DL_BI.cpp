#include "DL_BI.h"

#include <cstring>
#include <stdexcept>

#include "link_error.h"

namespace dl {

bool TDLBaseInterface::ReplyValid() {
  const uint8_t* rx = RxBuffer();
  const int n = rx[0];
  unsigned sum = 0;
  for (int i = 0; i < n; ++i) sum += rx[i];
  return sum % 256 == 0;
}

void TDLBaseInterface::BeginFrame() {
  WritePos = 1;
}

void TDLBaseInterface::EndFrame() {
  if (WritePos < 1 || WritePos > kBufferBytes - 1) {
    throw std::logic_error("request frame does not fit 256 bytes");
  }
  uint8_t* tx = TxBuffer();
  tx[0] = static_cast<uint8_t>((WritePos + 1) % 256);
  unsigned sum = 0;
  for (int i = 0; i < WritePos; ++i) sum += tx[i];
  tx[WritePos] = static_cast<uint8_t>((256 - sum % 256) % 256);
}

void TDLBaseInterface::PutRawByte(uint8_t value) {
  PutByte(value);
}

void TDLBaseInterface::PutByte(uint8_t value) {
  // Index 255 is the last place a byte can go; it is then the checksum's place and EndFrame
  // refuses, since the frame would need 257 bytes.
  if (WritePos < 0 || WritePos >= kBufferBytes) {
    throw std::logic_error("request frame longer than 256 bytes");
  }
  TxBuffer()[WritePos++] = value;
}

void TDLBaseInterface::PutWord(uint16_t value) {
  PutByte(static_cast<uint8_t>(value));
  PutByte(static_cast<uint8_t>(value >> 8));
}

void TDLBaseInterface::PutDWord(uint32_t value) {
  for (int i = 0; i < 4; ++i) PutByte(static_cast<uint8_t>(value >> (8 * i)));
}

void TDLBaseInterface::PutSingle(float value) {
  uint32_t bits;
  static_assert(sizeof bits == sizeof value, "IEEE 754 single expected");
  std::memcpy(&bits, &value, sizeof bits);
  PutDWord(bits);
}

void TDLBaseInterface::RequireReplyBytes(int count) const {
  // The data end before the checksum at index N - 1: a reply one byte short must not hand its
  // checksum to the caller as data.
  const int n = RxBuffer()[0] == 0 ? kBufferBytes : RxBuffer()[0];
  if (ReadPos < 0 || ReadPos + count > n - 1) {
    throw ShortReplyError(ReadPos);
  }
}

uint8_t TDLBaseInterface::GetRawByte() {
  return GetByte();
}

uint8_t TDLBaseInterface::GetByte() {
  RequireReplyBytes(1);
  return RxBuffer()[ReadPos++];
}

uint16_t TDLBaseInterface::GetWord() {
  RequireReplyBytes(2);
  const uint8_t* rx = RxBuffer() + ReadPos;
  ReadPos += 2;
  return static_cast<uint16_t>(rx[0] | rx[1] << 8);
}

uint32_t TDLBaseInterface::GetDWord() {
  RequireReplyBytes(4);
  const uint8_t* rx = RxBuffer() + ReadPos;
  ReadPos += 4;
  return static_cast<uint32_t>(rx[0]) | static_cast<uint32_t>(rx[1]) << 8 |
         static_cast<uint32_t>(rx[2]) << 16 | static_cast<uint32_t>(rx[3]) << 24;
}

float TDLBaseInterface::GetSingle() {
  const uint32_t bits = GetDWord();
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

void TDLBaseInterface::GetString(std::string& out) {
  out.clear();
}
void TDLBaseInterface::BeginRequest(uint8_t, uint8_t) {}
void TDLBaseInterface::Request(uint8_t, uint8_t) {}
int TDLBaseInterface::QueryDevice() {
  return 0;
}

// The operations below have no implementation at this level; calling them is a programming error.
void TDLBaseInterface::Transact() {
  throw std::logic_error("Transact is abstract here");
}
void TDLBaseInterface::TransactOnce() {
  throw std::logic_error("TransactOnce is abstract here");
}
void TDLBaseInterface::LoadFirmware240(const std::string&, bool, double, uint16_t) {
  throw std::logic_error("LoadFirmware240 is abstract here");
}
void TDLBaseInterface::LoadFirmware241(const std::string&, bool, uint16_t, uint8_t) {
  throw std::logic_error("LoadFirmware241 is abstract here");
}

}  // namespace dl

#pragma once
// TDLBaseInterface: the two frame buffers and everything that works on them without a port.
//
// A frame, request or reply: length byte (the whole frame, 0 meaning 256), device address, header
// word (absent with a short header), command byte, data, and a checksum byte that makes the sum of
// all bytes 0 modulo 256. Values of two and four bytes are little-endian; a float is an IEEE 754
// single. The transaction operations are declared here so that callers can work against this class.

#include <cstdint>
#include <string>

#include "DL_BD.h"

namespace dl {

class TDLBaseInterface : public TDLBaseDevice {
 public:
  static constexpr int kBufferBytes = 256;  // each of TxBuffer and RxBuffer

  using TDLBaseDevice::TDLBaseDevice;

  uint8_t* TxBuffer() { return frames_; }
  uint8_t* RxBuffer() { return frames_ + kBufferBytes; }
  const uint8_t* TxBuffer() const { return frames_; }
  const uint8_t* RxBuffer() const { return frames_ + kBufferBytes; }

  // True when the bytes 0 to N-1 of RxBuffer sum to 0 modulo 256, N being its length byte.
  virtual bool ReplyValid();
  // Starts a request: WritePos := 1, leaving byte 0 for the length.
  virtual void BeginFrame();
  // Writes the length byte and the checksum; WritePos then indexes the checksum. Throws
  // std::logic_error when the request would pass 256 bytes.
  virtual void EndFrame();
  virtual void PutRawByte(uint8_t value);
  // Appends one byte; throws std::logic_error at the 257th byte of a request.
  virtual void PutByte(uint8_t value);
  virtual void PutWord(uint16_t value);
  virtual void PutDWord(uint32_t value);
  virtual void PutSingle(float value);
  virtual uint8_t GetRawByte();
  // Readers take the reply from ReadPos on and advance it. A read past the reply's data (into
  // its checksum or beyond) throws ShortReplyError and moves nothing.
  virtual uint8_t GetByte();
  virtual uint16_t GetWord();
  virtual uint32_t GetDWord();
  virtual float GetSingle();
  // A text from the reply; empty here.
  virtual void GetString(std::string& out);
  virtual void BeginRequest(uint8_t address, uint8_t command);
  virtual void Transact();
  virtual void TransactOnce();
  virtual void Request(uint8_t address, uint8_t command);
  virtual int QueryDevice();
  virtual void LoadFirmware240(const std::string& fileName, bool check, double clockHz,
                               uint16_t expectedType);
  virtual void LoadFirmware241(const std::string& fileName, bool check, uint16_t expectedType,
                               uint8_t expectedVariant);

  int32_t WritePos = 0;  // next byte of TxBuffer; after EndFrame, the checksum's index
  int32_t ReadPos = 0;   // next byte of RxBuffer to read

 protected:
  // Throws ShortReplyError unless `count` bytes from ReadPos lie within the received reply.
  void RequireReplyBytes(int count) const;

 private:
  uint8_t frames_[2 * kBufferBytes] = {};
};

}  // namespace dl

/*
 * Plays the bootloader end of the in-memory line. The constructor takes the device's identity and
 * settings memory from the front of the fuzz input. Each host write then reaches HostWrote, which
 * echoes it, reads a mode byte, lets Answer act on the request and build the honest data, and
 * delivers that reply, a spoiled one or none. Answer changes memory, the two buffers and the
 * program map whatever the mode, so a request whose reply is lost or spoiled has still been
 * carried out on the device.
 */
#include "hostile_device.h"

#include <algorithm>

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint8_t kBootloader = 252;
constexpr size_t kPage = 32;
constexpr size_t kBlock = 4096;

// Little-endian word at `at`; every caller has checked that `at + 1` lies inside `b`.
uint16_t Word(const Bytes& b, size_t at) {
  return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}

// A reply frame from the command and data: length, address, header 01 00, command, data, checksum.
Bytes Frame(uint8_t command, const Bytes& data, bool goodChecksum) {
  // The length byte counts the whole frame (five header bytes, the data and the checksum), so an
  // Identify reply with no extra bytes has length 9.
  Bytes frame{static_cast<uint8_t>(data.size() + 6), kBootloader, 0x01, 0x00, command};
  frame.insert(frame.end(), data.begin(), data.end());
  unsigned sum = 0;
  for (uint8_t b : frame) sum += b;
  // The checksum brings the frame's byte sum to 0 modulo 256; a sum already at 0 gives 0x100,
  // which the cast turns into 0. A bad checksum is one more than the good one.
  frame.push_back(static_cast<uint8_t>(0x100 - sum % 0x100 + (goodChecksum ? 0 : 1)));
  return frame;
}

}  // namespace

HostileDevice::HostileDevice(platform::MemoryLine& line, FuzzInput& input)
    : line_(line), input_(input), settingsBuffer_(kBlock), blockBuffer_(kBlock) {
  deviceType_ = input_.Byte();
  deviceVersion_ = input_.Word();
  identifyExtra_ = input_.Bytes(input_.Byte() % 8);
  static constexpr size_t kSizes[] = {4096, 8192, 16384, 65536};
  // The low two bits of the byte pick the size, and memory starts as all FF.
  memory_.assign(kSizes[input_.Byte() % 4], 0xFF);
  const size_t imageBytes = input_.Word();
  // The first 32 bytes stay FF and the image is cut to fit behind them. With 4 KiB, a length word
  // of 5000 copies at most 4064 bytes, and fewer if the input ends first.
  const Bytes image = input_.Bytes(std::min(imageBytes, memory_.size() - kPage));
  std::copy(image.begin(), image.end(), memory_.begin() + kPage);
  // The handler holds `this`, so the device has to stay at its address for as long as the line can
  // call it.
  line_.onWrite = [this](const Bytes& bytes, uint32_t tick) { HostWrote(bytes, tick); };
}

void HostileDevice::HostWrote(const Bytes& frame, uint32_t tick) {
  // The RS485 line hears the request itself first.
  line_.Deliver(frame, tick);
  // The mode byte is taken before the request is parsed, so every write uses one, even a malformed
  // write. ProgramBlock's two bytes in Answer come next, then the mode's own bytes.
  const uint8_t mode = input_.Byte();
  // One request per write: length, address, header word, command, arguments, checksum.
  Bytes data;
  bool answered = false;
  uint8_t command = 0;
  // A length byte of 0 stands for a 256-byte frame. The checksum is not looked at, and the
  // arguments are everything between the command and the last byte.
  if (frame.size() >= 6 && frame.size() == (frame[0] == 0 ? 256u : frame[0]) &&
      frame[1] == kBootloader && frame[2] == 1 && frame[3] == 0) {
    command = frame[4];
    answered = Answer(command, Bytes(frame.begin() + 5, frame.end() - 1), data);
  }
  // A refused request is no reply either.
  honest_ = honest_ && answered && (mode == 0 || mode >= 7);
  // Replies are due 2 ticks after the write.
  const uint32_t due = tick + 2;
  switch (mode) {
    case 1:
      return;
    case 2:
      line_.Deliver(Frame(0xFF, {}, true), due);  // the busy mark in the command's place
      return;
    case 3:
      data = input_.Bytes(input_.Byte());
      break;
    case 4:
      line_.Deliver(input_.Bytes(input_.Byte()), due);
      return;
    default:
      break;
  }
  // Only mode 3 answers a request that Answer refused; its command byte is then 0 if the frame did
  // not parse.
  if (!answered && mode != 3) return;
  // Mode 5 adds 20 ticks per input byte, so a byte of 3 delivers at tick + 62.
  const uint32_t at = mode == 5 ? due + 20u * input_.Byte() : due;
  line_.Deliver(Frame(command, data, mode != 6), at);
}

bool HostileDevice::Answer(uint8_t command, const Bytes& args, Bytes& data) {
  switch (command) {
    case 1:  // Identify
      if (!args.empty()) return false;
      data = {deviceType_, static_cast<uint8_t>(deviceVersion_),
              static_cast<uint8_t>(deviceVersion_ >> 8)};
      data.insert(data.end(), identifyExtra_.begin(), identifyExtra_.end());
      return true;
    case 4: {  // LoadSettingsChunk
      if (args.size() < 4) return false;
      // k is the 32-byte chunk index and n its length. With k 3 and n 32, the chunk fills buffer
      // bytes 96 to 127; n must be 1 to 32 and match the bytes sent.
      const size_t k = Word(args, 0), n = Word(args, 2);
      if (n < 1 || n > kPage || args.size() != 4 + n || kPage * k + n > settingsBuffer_.size()) {
        return false;
      }
      std::copy(args.begin() + 4, args.end(), settingsBuffer_.begin() + kPage * k);
      return true;
    }
    case 5: {  // ReadSettingsPage
      // Page p must end inside memory, so with 4 KiB p runs from 0 to 127.
      if (args.size() != 2 || kPage * (Word(args, 0) + 1u) > memory_.size()) return false;
      const auto from = memory_.begin() + kPage * Word(args, 0);
      data.assign(from, from + kPage);
      return true;
    }
    case 6:  // FinishLoading
      return args.empty();
    case 7:     // StoreSettingsRegion
    case 12: {  // PrepareSettingsRegion
      if (args.size() != 4) return false;
      const size_t a = Word(args, 0), n = Word(args, 2);
      // a is the memory address and n the length; the two bounds keep the copy inside memory and
      // inside the 4096-byte buffer.
      if (a + n > memory_.size() || n > settingsBuffer_.size()) return false;
      if (command == 7) {
        std::copy_n(settingsBuffer_.begin(), n, memory_.begin() + a);
      } else {
        std::copy_n(memory_.begin() + a, n, settingsBuffer_.begin());
      }
      return true;
    }
    case 10: {  // LoadBlockChunk: the chunk's own length is the chunk size
      if (args.size() < 2) return false;
      const size_t size = args.size() - 1;
      // The chunk must lie inside the block, so 64-byte chunks allow indexes 0 to 63.
      if ((args[0] + 1u) * size > kBlock) return false;
      std::copy(args.begin() + 1, args.end(), blockBuffer_.begin() + args[0] * size);
      return true;
    }
    case 20: {  // ProgramBlock
      if (args.size() != 4) return false;
      const uint8_t eraseFlags = input_.Byte(), writeResult = input_.Byte();
      data = {eraseFlags, writeResult};
      // Success needs bits 0-1 of EraseFlags clear and a WriteResult outside 1 to 4; the request
      // gets a reply either way.
      const bool ok = (eraseFlags & 3) == 0 && (writeResult < 1 || writeResult > 4);
      programSucceeded_ = programSucceeded_ && ok;
      if (ok) {
        const uint32_t address = args[0] | args[1] << 8 | args[2] << 16 | uint32_t{args[3]} << 24;
        // The whole 4096-byte buffer is kept, with whatever earlier chunks left in it; a second
        // block at the same address replaces the first.
        program_[address] = blockBuffer_;
      }
      return true;
    }
    default:
      return false;
  }
}

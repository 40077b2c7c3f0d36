#pragma once
// A bootloader whose identity, settings memory and every reply come from the fuzzer, on the
// in-memory line of a LinkWorld: what the device-side fuzz targets run the real steps against.
//
// Input, from the front: DeviceType (byte), DeviceVersion (word), the number of extra Identify
// bytes (byte, 0 to 7), a memory-size byte (bits 0-1: 4, 8, 16 or 64 KiB), the length of the
// memory image (word), then that many bytes of settings memory from address 32 on (the rest reads
// FF). Then, for each request the host sends, a mode byte:
//   0 and 7 to 255  an honest reply (ProgramBlock's EraseFlags and WriteResult are the next two
//                   bytes); 1 no reply; 2 a busy reply; 3 the honest reply with its data replaced
//                   by a run of input bytes (count, bytes); 4 a run of raw bytes instead of a
//                   reply; 5 the honest reply, late by 20 ms times the next byte; 6 the honest
//                   reply with a wrong checksum.
// An input that is used up answers honestly, so every run ends.
//
// An honest device: Identify gives the identity and the extra bytes; ReadSettingsPage p the 32
// bytes at 32 p; PrepareSettingsRegion copies the region into the settings buffer,
// LoadSettingsChunk fills it, StoreSettingsRegion copies it back; LoadBlockChunk and ProgramBlock
// keep the block written; anything outside memory, or malformed, gets no reply.

#include <cstdint>
#include <map>
#include <vector>

#include "fuzz_input.h"
#include "memory_serial.h"

class HostileDevice {
 public:
  HostileDevice(platform::MemoryLine& line, FuzzInput& input);

  // True while every request so far was taken and answered honestly (ProgramBlock's result
  // aside).
  bool Honest() const { return honest_; }
  uint8_t DeviceType() const { return deviceType_; }
  uint16_t DeviceVersion() const { return deviceVersion_; }
  std::vector<uint8_t>& Memory() { return memory_; }
  // Blocks written by ProgramBlock, by address.
  const std::map<uint32_t, std::vector<uint8_t>>& Program() const { return program_; }
  // Whether every ProgramBlock reply so far reported success.
  bool ProgramSucceeded() const { return programSucceeded_; }

 private:
  void HostWrote(const std::vector<uint8_t>& frame, uint32_t tick);
  // The honest reply's data, or false for no reply.
  bool Answer(uint8_t command, const std::vector<uint8_t>& args, std::vector<uint8_t>& data);

  platform::MemoryLine& line_;
  FuzzInput& input_;
  uint8_t deviceType_ = 0;
  uint16_t deviceVersion_ = 0;
  std::vector<uint8_t> identifyExtra_;
  std::vector<uint8_t> memory_;
  std::vector<uint8_t> settingsBuffer_;
  std::vector<uint8_t> blockBuffer_;
  std::map<uint32_t, std::vector<uint8_t>> program_;
  bool honest_ = true;
  bool programSucceeded_ = true;
};

#pragma once
// The bootloader's eight commands acting on the device's four stores. This part knows nothing of
// time, power or faults: it takes a decoded request and says what the reply's data is, or that the
// request is refused (no reply at all).
//
// Commands (arguments little-endian):
//    1 Identify               -> DeviceType, DeviceVersion (2), then 4 bytes "SIM" 01
//    4 LoadSettingsChunk      k (2), n (2, 1..32), n bytes -> settings buffer at 32k
//    5 ReadSettingsPage       p (2) -> the 32 bytes of settings memory page p
//    6 FinishLoading          (the caller then leaves the bootloader)
//    7 StoreSettingsRegion    a (2), L (2): settings buffer[0..L-1] -> settings memory a..a+L-1,
//                             then reseals the FAT entry whose data part is exactly [a, a+L)
//   10 LoadBlockChunk         c (1), chunk bytes -> block buffer at c * chunk length
//   12 PrepareSettingsRegion  a (2), L (2): settings buffer[0..L-1] := settings memory a..a+L-1,
//                             so bytes the host does not send keep their present values
//   20 ProgramBlock           address (4): block buffer -> program memory -> EraseFlags,
//   WriteResult

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "frame_codec.h"

namespace sim {

constexpr size_t kBlockSize = 4096;
constexpr size_t kSettingsBufferSize = 4096;

enum Command : uint8_t {
  kIdentify = 1,
  kLoadSettingsChunk = 4,
  kReadSettingsPage = 5,
  kFinishLoading = 6,
  kStoreSettingsRegion = 7,
  kLoadBlockChunk = 10,
  kPrepareSettingsRegion = 12,
  kProgramBlock = 20,
};

// The data bytes an Identify reply carries after DeviceType and DeviceVersion.
constexpr uint8_t kIdentifyExtra[4] = {'S', 'I', 'M', 0x01};

// ChunkSize of LoadBlockChunk: 128 bytes for DeviceVersion above 0x8000, else 32.
uint32_t ChunkSizeFor(uint16_t deviceVersion);

struct ProgramResult {
  uint8_t eraseFlags = 0;
  uint8_t writeResult = 0;
  // What the host counts as success: erase bits 0-1 clear and WriteResult not 1..4.
  bool Succeeded() const;
};

struct BootloaderConfig {
  uint8_t deviceType = 0;
  uint16_t deviceVersion = 0;
  // When set (the default), LoadBlockChunk only takes chunks of exactly
  // ChunkSizeFor(deviceVersion) bytes, as the real device does; otherwise the chunk's own length
  // is the chunk size.
  bool strictChunkSize = true;
};

class Bootloader {
 public:
  Bootloader(BootloaderConfig config, std::vector<uint8_t> settings);

  // Runs one request. Returns the reply's data, or nothing when the request is refused: unknown
  // command, wrong argument length, or an address or size outside the stores. `forcedResult`
  // replaces ProgramBlock's outcome; a block whose outcome is a failure is not written.
  std::optional<std::vector<uint8_t>> Execute(uint8_t command, const std::vector<uint8_t>& data,
                                              const std::optional<ProgramResult>& forcedResult);
  // Why the last Execute refused its request, in words for the frame log; empty after a reply.
  const std::string& Refusal() const { return refusal_; }

  const BootloaderConfig& Config() const { return config_; }
  std::map<uint32_t, std::vector<uint8_t>>& ProgramMemory() { return programMemory_; }
  const std::map<uint32_t, std::vector<uint8_t>>& ProgramMemory() const { return programMemory_; }
  std::vector<uint8_t>& BlockBuffer() { return blockBuffer_; }
  std::vector<uint8_t>& SettingsMemory() { return settingsMemory_; }
  std::vector<uint8_t>& SettingsBuffer() { return settingsBuffer_; }

 private:
  using Reply = std::optional<std::vector<uint8_t>>;
  Reply Run(uint8_t command, const std::vector<uint8_t>& data,
            const std::optional<ProgramResult>& forcedResult);
  Reply Identify(const std::vector<uint8_t>& data) const;
  Reply LoadSettingsChunk(const std::vector<uint8_t>& data);
  Reply ReadSettingsPage(const std::vector<uint8_t>& data) const;
  Reply StoreSettingsRegion(const std::vector<uint8_t>& data);
  Reply LoadBlockChunk(const std::vector<uint8_t>& data);
  Reply PrepareSettingsRegion(const std::vector<uint8_t>& data);
  Reply ProgramBlock(const std::vector<uint8_t>& data, const std::optional<ProgramResult>& forced);

  BootloaderConfig config_;
  std::map<uint32_t, std::vector<uint8_t>> programMemory_;
  std::vector<uint8_t> blockBuffer_;
  std::vector<uint8_t> settingsMemory_;
  std::vector<uint8_t> settingsBuffer_;
  std::string refusal_;
};

}  // namespace sim

/*
 * Simulates the bootloader's command set over four in-memory stores: program memory, keyed by
 * block address, plus the block buffer, settings memory and settings buffer. Execute clears the
 * refusal text and passes each request to Run, which picks one handler per command. A handler
 * returns reply data or nothing. Settings are written in a fixed order: PrepareSettingsRegion
 * copies memory into the buffer, LoadSettingsChunk overwrites parts of it, and StoreSettingsRegion
 * copies it back and reseals the matching FAT entry.
 */
#include "bootloader.h"

#include <algorithm>
#include <cstdio>

#include "settings_layout.h"

namespace sim {
namespace {

// Chunk stride of the settings buffer, whatever n is: k=3, n=10 fills bytes 96..105 of the buffer.
constexpr size_t kMaxSettingsChunk = 32;

using Reply = std::optional<std::vector<uint8_t>>;
// An accepted request whose reply carries no data, as distinct from nullopt (refused).
const Reply kEmptyReply = std::vector<uint8_t>{};

}  // namespace

uint32_t ChunkSizeFor(uint16_t deviceVersion) {
  // 0x8102 gives 128 and 0x8000 gives 32, because the test is strictly above 0x8000.
  return deviceVersion > 0x8000 ? 128 : 32;
}

bool ProgramResult::Succeeded() const {
  // {0,0} and {0x04,7} succeed; {0x01,0} and {0,2} fail.
  return (eraseFlags & 0x03) == 0 && (writeResult < 1 || writeResult > 4);
}

Bootloader::Bootloader(BootloaderConfig config, std::vector<uint8_t> settings)
    : config_(config),
      blockBuffer_(kBlockSize, kErasedByte),
      settingsMemory_(std::move(settings)),
      settingsBuffer_(kSettingsBufferSize, kErasedByte) {}

Reply Bootloader::Execute(uint8_t command, const std::vector<uint8_t>& data,
                          const std::optional<ProgramResult>& forcedResult) {
  // Cleared first so that Refusal() is empty after any reply.
  refusal_.clear();
  Reply reply = Run(command, data, forcedResult);
  // Only LoadBlockChunk sets its own reason, so every other refusal is logged as "command N".
  if (!reply && refusal_.empty()) refusal_ = "command " + std::to_string(command);
  return reply;
}

Reply Bootloader::Run(uint8_t command, const std::vector<uint8_t>& data,
                      const std::optional<ProgramResult>& forcedResult) {
  switch (command) {
    case kIdentify:
      return Identify(data);
    case kLoadSettingsChunk:
      return LoadSettingsChunk(data);
    case kReadSettingsPage:
      return ReadSettingsPage(data);
    case kFinishLoading:
      // Accepted only without arguments.
      return data.empty() ? kEmptyReply : std::nullopt;
    case kStoreSettingsRegion:
      return StoreSettingsRegion(data);
    case kLoadBlockChunk:
      return LoadBlockChunk(data);
    case kPrepareSettingsRegion:
      return PrepareSettingsRegion(data);
    case kProgramBlock:
      return ProgramBlock(data, forcedResult);
    default:
      return std::nullopt;
  }
}

Reply Bootloader::Identify(const std::vector<uint8_t>& data) const {
  if (!data.empty()) return std::nullopt;
  std::vector<uint8_t> reply{config_.deviceType};
  AppendU16(reply, config_.deviceVersion);
  // Seven reply bytes in all: type, version low and high byte, then the four extra bytes.
  reply.insert(reply.end(), std::begin(kIdentifyExtra), std::end(kIdentifyExtra));
  return reply;
}

Reply Bootloader::LoadSettingsChunk(const std::vector<uint8_t>& data) {
  if (data.size() < 4) return std::nullopt;
  const size_t k = ReadU16(&data[0]);
  const size_t n = ReadU16(&data[2]);
  if (n < 1 || n > kMaxSettingsChunk || data.size() != 4 + n) return std::nullopt;
  // The highest chunk must still fit: k=127, n=32 ends at 4096, while k=128 is refused.
  if (kMaxSettingsChunk * k + n > settingsBuffer_.size()) return std::nullopt;
  std::copy(data.begin() + 4, data.end(), settingsBuffer_.begin() + kMaxSettingsChunk * k);
  return kEmptyReply;
}

Reply Bootloader::ReadSettingsPage(const std::vector<uint8_t>& data) const {
  if (data.size() != 2) return std::nullopt;
  // Page p starts at p times the page size; a page that runs past the end of settings memory is
  // refused.
  const size_t start = ReadU16(&data[0]) * kSettingsPageSize;
  if (start + kSettingsPageSize > settingsMemory_.size()) return std::nullopt;
  return std::vector<uint8_t>(settingsMemory_.begin() + start,
                              settingsMemory_.begin() + start + kSettingsPageSize);
}

Reply Bootloader::StoreSettingsRegion(const std::vector<uint8_t>& data) {
  if (data.size() != 4) return std::nullopt;
  const uint16_t a = ReadU16(&data[0]);
  const uint16_t length = ReadU16(&data[2]);
  if (length > settingsBuffer_.size() || size_t{a} + length > settingsMemory_.size()) {
    return std::nullopt;
  }
  std::copy_n(settingsBuffer_.begin(), length, settingsMemory_.begin() + a);
  // The firmware checks each entry against its checksum, so a stored entry is resealed here.
  for (const FatEntry& entry : ReadFat(settingsMemory_)) {
    // Only an entry at address a whose length is four more than L is resealed; the length test of
    // at least 4 guards the subtraction.
    if (entry.address == a && entry.length >= 4 && entry.length - 4 == length) {
      SealEntry(settingsMemory_, entry);
    }
  }
  return kEmptyReply;
}

Reply Bootloader::LoadBlockChunk(const std::vector<uint8_t>& data) {
  if (data.size() < 2) return std::nullopt;
  const size_t length = data.size() - 1;
  const uint32_t chunkSize = ChunkSizeFor(config_.deviceVersion);
  if (config_.strictChunkSize && length != chunkSize) {
    char text[96];
    std::snprintf(text, sizeof text,
                  "LoadBlockChunk of %zu bytes; ChunkSize of version 0x%04X is %u", length,
                  static_cast<unsigned>(config_.deviceVersion), static_cast<unsigned>(chunkSize));
    refusal_ = text;
    return std::nullopt;
  }
  // Chunk c lands at c times its own length. At 128 bytes, c=31 ends at 4096 and c=32 is refused.
  const size_t start = data[0] * length;
  if (start + length > blockBuffer_.size()) return std::nullopt;
  std::copy(data.begin() + 1, data.end(), blockBuffer_.begin() + start);
  return kEmptyReply;
}

Reply Bootloader::PrepareSettingsRegion(const std::vector<uint8_t>& data) {
  if (data.size() != 4) return std::nullopt;
  const uint16_t a = ReadU16(&data[0]);
  const uint16_t length = ReadU16(&data[2]);
  if (length > settingsBuffer_.size() || size_t{a} + length > settingsMemory_.size()) {
    return std::nullopt;
  }
  // Fills only the first L bytes; the rest of the buffer keeps whatever it held.
  std::copy_n(settingsMemory_.begin() + a, length, settingsBuffer_.begin());
  return kEmptyReply;
}

Reply Bootloader::ProgramBlock(const std::vector<uint8_t>& data,
                               const std::optional<ProgramResult>& forced) {
  if (data.size() != 4) return std::nullopt;
  // Without a forced outcome the result is {0,0}, which succeeds.
  const ProgramResult result = forced.value_or(ProgramResult{});
  // The whole 4096-byte buffer is copied under the address, replacing any block already there. The
  // buffer is not cleared afterwards, so bytes not reloaded carry into the next block.
  if (result.Succeeded()) programMemory_[ReadU32(data.data())] = blockBuffer_;
  return std::vector<uint8_t>{result.eraseFlags, result.writeResult};
}

}  // namespace sim

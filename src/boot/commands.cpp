/*
 * Builds each bootloader command as one request to BootloaderAddress: BeginRequest, then the
 * arguments in order with PutByte, PutWord or PutDWord, then Transact with the reply time.
 * Identify does all of this in a single Request call. Reply data are read afterwards from the link
 * with GetByte and GetWord, so each reader must follow its own request. Only ProgramBlock checks
 * its reply, and it turns a failure into an exception.
 */
#include "commands.h"

#include "boot_texts.h"

namespace boot {

uint32_t ChunkSize(uint16_t deviceVersion) {
  // Version 0x8001 gives 128-byte chunks, while 0x8000 itself still gives 32.
  return deviceVersion > 0x8000 ? 128 : 32;
}

std::optional<std::string> ProgramBlockFailure(uint8_t eraseFlags, uint8_t writeResult) {
  // Erase flags are tested before the write result, and bit 0 before bit 1. So a reply with a set
  // erase bit reports that bit whatever the write result says.
  if (eraseFlags & 0x01) return std::string(texts::kLowPower1);
  if (eraseFlags & 0x02) return std::string(texts::kEraseFailed);
  switch (writeResult) {
    case 1:
      return std::string(texts::kAddressing1);
    case 2:
      return std::string(texts::kAddressing2);
    case 3:
      return std::string(texts::kWriteFailed);
    case 4:
      return std::string(texts::kLowPower2);
    default:
      return std::nullopt;  // 0 and every other value: written
  }
}

void Identify(dl::TDL_RS& link) {
  link.Request(BootloaderAddress, kIdentify, {kIdentifyReplyMs});
}

Identification ReadIdentification(dl::TDL_RS& link) {
  Identification id;
  id.DeviceType = link.GetByte();
  id.DeviceVersion = link.GetWord();
  return id;
}

void ReadSettingsPage(dl::TDL_RS& link, uint16_t page, uint8_t* out, int count, uint16_t replyMs) {
  link.BeginRequest(BootloaderAddress, kReadSettingsPage);
  link.PutWord(page);
  link.Transact({replyMs});
  // Only the first count reply bytes are taken, in reply order; the rest of the reply is left
  // unread.
  for (int i = 0; i < count; ++i) out[i] = link.GetByte();
}

void LoadSettingsChunk(dl::TDL_RS& link, uint16_t k, const uint8_t* data, uint16_t n,
                       uint16_t replyMs) {
  link.BeginRequest(BootloaderAddress, kLoadSettingsChunk);
  link.PutWord(k);
  link.PutWord(n);
  for (uint16_t i = 0; i < n; ++i) link.PutByte(data[i]);
  link.Transact({replyMs});
}

namespace {

// Store and Prepare differ only in the command number; both send the address and then the length
// as words.
void RegionCommand(dl::TDL_RS& link, uint8_t command, uint16_t address, uint16_t length,
                   uint16_t replyMs) {
  link.BeginRequest(BootloaderAddress, command);
  link.PutWord(address);
  link.PutWord(length);
  link.Transact({replyMs});
}

}  // namespace

void StoreSettingsRegion(dl::TDL_RS& link, uint16_t address, uint16_t length, uint16_t replyMs) {
  RegionCommand(link, kStoreSettingsRegion, address, length, replyMs);
}

void PrepareSettingsRegion(dl::TDL_RS& link, uint16_t address, uint16_t length, uint16_t replyMs) {
  RegionCommand(link, kPrepareSettingsRegion, address, length, replyMs);
}

void FinishLoading(dl::TDL_RS& link, uint16_t replyMs) {
  link.BeginRequest(BootloaderAddress, kFinishLoading);
  link.Transact({replyMs});
}

void LoadBlockChunk(dl::TDL_RS& link, uint8_t c, const uint8_t* data, uint32_t chunkSize,
                    uint16_t replyMs) {
  link.BeginRequest(BootloaderAddress, kLoadBlockChunk);
  link.PutByte(c);
  for (uint32_t i = 0; i < chunkSize; ++i) link.PutByte(data[i]);
  link.Transact({replyMs});
}

void ProgramBlock(dl::TDL_RS& link, uint32_t address, uint16_t replyMs) {
  link.BeginRequest(BootloaderAddress, kProgramBlock);
  link.PutDWord(address);
  link.Transact({replyMs});
  // The erase flags come first in the reply and the write result second.
  const uint8_t eraseFlags = link.GetByte();
  const uint8_t writeResult = link.GetByte();
  // The exception is thrown even though the transaction itself succeeded, so callers see the
  // failure as a link error of kind kProgramFailed.
  if (auto failure = ProgramBlockFailure(eraseFlags, writeResult))
    throw ProgramBlockError(*failure);
}

}  // namespace boot

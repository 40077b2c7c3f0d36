#pragma once
// The bootloader's command set at device address 252. Each command is one request through the
// transaction engine and carries its own reply time (dl::RequestTiming): the value usual for it,
// or the one the caller gives where a step needs another (the values below). So no request
// inherits the reply time of an earlier one. Every failure arrives as a dl::LinkError.
//
//   No.  Command                Arguments                       Reply data read
//    1   Identify               -                               DeviceType, DeviceVersion (word)
//    4   LoadSettingsChunk      chunk k (word), count n (word), n bytes    -
//    5   ReadSettingsPage       page p (word)                   32 bytes of the page
//    6   FinishLoading          -                               -
//    7   StoreSettingsRegion    address (word), length (word)   -
//   10   LoadBlockChunk         chunk c (byte), ChunkSize bytes -
//   12   PrepareSettingsRegion  address (word), length (word)   -
//   20   ProgramBlock           address (double word)           EraseFlags, WriteResult

#include <cstdint>
#include <optional>
#include <string>

#include "DL_RS232.h"
#include "link_error.h"

namespace boot {

inline constexpr uint8_t BootloaderAddress = 252;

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

// Reply times of the requests (RequestTiming::replyTimeoutMs), milliseconds.
inline constexpr uint16_t kIdentifyReplyMs = 100;  // also the page reads of backup and restore
inline constexpr uint16_t kUploadReplyMs = 500;    // chunks and closing commands of an upload
inline constexpr uint16_t kProgramBlockReplyMs = 800;
inline constexpr uint16_t kRestoreReplyMs = 2000;  // every request of a restored entry

inline constexpr uint32_t kBlockBytes = 4096;  // one program-memory block
inline constexpr uint32_t kPageBytes = 32;     // one settings page, one settings chunk

// Chunk size of LoadBlockChunk: 128 bytes for a DeviceVersion above 8000 hex, else 32.
uint32_t ChunkSize(uint16_t deviceVersion);

// The start of an Identify reply.
struct Identification {
  uint8_t DeviceType = 0;
  uint16_t DeviceVersion = 0;
};

// The failure text of a ProgramBlock reply, or nothing when it counts as success. Tested in this
// order: erase bit 0 (low supply), erase bit 1 (erase failed), write results 1 to 4.
std::optional<std::string> ProgramBlockFailure(uint8_t eraseFlags, uint8_t writeResult);

// A ProgramBlock reply that reports a failure; the device answered, but the block is not written.
class ProgramBlockError : public dl::LinkError {
 public:
  explicit ProgramBlockError(const std::string& text)
      : dl::LinkError(dl::LinkErrorKind::kProgramFailed, text) {}
};

void Identify(dl::TDL_RS& link);  // kIdentifyReplyMs
// DeviceType and DeviceVersion from the reply the link holds, read from its read position.
Identification ReadIdentification(dl::TDL_RS& link);
// Reads settings page p and copies the first `count` (at most 32) reply bytes to `out`.
void ReadSettingsPage(dl::TDL_RS& link, uint16_t page, uint8_t* out, int count = kPageBytes,
                      uint16_t replyMs = kIdentifyReplyMs);
// Settings buffer positions 32 k to 32 k + n - 1 := data[0..n-1]; n from 1 to 32. An upload
// sends it with kUploadReplyMs, a restore with kRestoreReplyMs.
void LoadSettingsChunk(dl::TDL_RS& link, uint16_t k, const uint8_t* data, uint16_t n,
                       uint16_t replyMs);
void StoreSettingsRegion(dl::TDL_RS& link, uint16_t address, uint16_t length, uint16_t replyMs);
void PrepareSettingsRegion(dl::TDL_RS& link, uint16_t address, uint16_t length,
                           uint16_t replyMs = kRestoreReplyMs);
void FinishLoading(dl::TDL_RS& link, uint16_t replyMs = kUploadReplyMs);
// Block buffer positions c × chunkSize on := data[0..chunkSize-1].
void LoadBlockChunk(dl::TDL_RS& link, uint8_t c, const uint8_t* data, uint32_t chunkSize,
                    uint16_t replyMs = kUploadReplyMs);
// Writes the block buffer at `address`; throws ProgramBlockError with the result's text.
void ProgramBlock(dl::TDL_RS& link, uint32_t address, uint16_t replyMs = kProgramBlockReplyMs);

}  // namespace boot

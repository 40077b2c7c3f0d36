/*
 * Simulates a loader at kLoader240Address or kLoader241Address that receives a block in chunks and
 * then programs it into flash. LoaderGeometryFor picks the block, chunk and flash sizes from the
 * address and, for the 240 loader, from the type code. Without a geometry the loader still
 * identifies itself but refuses chunks and blocks. LoadChunk fills blockBuffer_, ProgramBlock
 * copies the whole buffer to its flash offset, and Image returns the flash up to the end of the
 * highest block programmed.
 */
#include "loader.h"

#include <algorithm>

#include "frame_codec.h"
#include "settings_layout.h"

namespace sim {
namespace {

constexpr size_t k241BlockSize = 1536;
constexpr size_t k241ChunkSize = 128;
constexpr size_t k241FlashSize = 1048576;

struct TypeGeometry {
  uint16_t typeCode;
  LoaderGeometry geometry;
};
// Each row gives a type code followed by its block, chunk and flash sizes, in that order. A 240
// loader whose type code has no row gets no geometry.
constexpr TypeGeometry k240Geometry[] = {
    {663, {256, 128, 126976}}, {916, {128, 128, 15360}},  {1172, {128, 128, 15360}},
    {2195, {64, 64, 7168}},    {7829, {128, 128, 31744}},
};

// Image offset of a block address; nothing when the address is off the block grid.
std::optional<size_t> OffsetOf(uint8_t address, const LoaderGeometry& g, uint32_t blockAddress) {
  if (address == kLoader241Address) {
    // Two address units per three image bytes: a block of 1536 bytes spans 1024 units.
    if (blockAddress % 1024 != 0) return std::nullopt;
    return size_t{blockAddress} / 2 * 3;
  }
  if (blockAddress % g.blockSize != 0) return std::nullopt;
  return size_t{blockAddress};
}

}  // namespace

std::optional<LoaderGeometry> LoaderGeometryFor(uint8_t address, uint16_t typeCode) {
  if (address == kLoader241Address)
    return LoaderGeometry{k241BlockSize, k241ChunkSize, k241FlashSize};
  if (address != kLoader240Address) return std::nullopt;
  for (const TypeGeometry& t : k240Geometry) {
    if (t.typeCode == typeCode) return t.geometry;
  }
  return std::nullopt;
}

uint16_t DefaultLoaderType(uint8_t address) {
  return address == kLoader241Address ? 65 : 663;
}

Loader::Loader(LoaderConfig config)
    : config_(config), geometry_(LoaderGeometryFor(config.address, config.typeCode)) {
  // The buffer starts erased. ProgramBlock does not clear it, so a chunk that is not reloaded
  // keeps the previous block's bytes.
  if (geometry_) blockBuffer_.assign(geometry_->blockSize, kErasedByte);
}

std::optional<std::vector<uint8_t>> Loader::Execute(uint8_t command,
                                                    const std::vector<uint8_t>& data) {
  // refusal_ is cleared first so that it only describes the latest call that refused.
  refusal_.clear();
  switch (command) {
    case kLoaderIdentify:
      if (!data.empty()) return Refuse("Identify with arguments");
      return Identify();
    case kLoaderErase:
      // Erase exists only on the 240 loader; any other address falls through to the generic
      // refusal by command number.
      if (config_.address != kLoader240Address) break;
      return Erase(data);
    case kLoaderLoadChunk:
      return LoadChunk(data);
    case kLoaderProgramBlock:
      return ProgramBlock(data);
    case kLoaderFinish:
      if (!data.empty()) return Refuse("Finish with arguments");
      // Finish changes no state and answers with empty data.
      return std::vector<uint8_t>{};
    default:
      break;
  }
  return Refuse("command " + std::to_string(command));
}

Loader::Reply Loader::Refuse(std::string why) {
  refusal_ = std::move(why);
  return std::nullopt;
}

std::vector<uint8_t> Loader::Identify() const {
  std::vector<uint8_t> reply;
  if (config_.address == kLoader241Address) {
    AppendU16(reply, config_.typeCode);
    // The reply is the type code in little-endian order, then four bytes whose third carries the
    // variant's low four bits in its upper nibble (variant 3 gives 0x30), then the id bytes.
    reply.insert(reply.end(),
                 {0x00, 0x00, static_cast<uint8_t>((config_.variant & 0x0F) << 4), 0x00});
    reply.insert(reply.end(), config_.id.begin(), config_.id.end());
  } else {
    reply.push_back(config_.variant);
    AppendU16(reply, config_.typeCode);
  }
  return reply;
}

Loader::Reply Loader::Erase(const std::vector<uint8_t>& data) {
  if (!data.empty()) return Refuse("Erase with arguments");
  // Erase resets only the flash grown so far and leaves programmedEnd_ alone, so a later Image
  // keeps its length but reads as erased bytes.
  std::fill(flash_.begin(), flash_.end(), kErasedByte);
  ++erasures_;
  return std::vector<uint8_t>{};
}

Loader::Reply Loader::LoadChunk(const std::vector<uint8_t>& data) {
  if (!geometry_) return Refuse("no block geometry for type " + std::to_string(config_.typeCode));
  if (data.size() != 1 + geometry_->chunkSize) {
    return Refuse("chunk of " + std::to_string(data.size() - (data.empty() ? 0 : 1)) +
                  " bytes; the chunk size is " + std::to_string(geometry_->chunkSize));
  }
  // The first byte is the chunk index. On the 241 loader, a 1536-byte block takes 128-byte chunks
  // 0 to 11; index 12 would start at 1536 and is refused.
  const size_t start = size_t{data[0]} * geometry_->chunkSize;
  if (start + geometry_->chunkSize > geometry_->blockSize) {
    return Refuse("chunk " + std::to_string(data[0]) + " lies past the block");
  }
  std::copy(data.begin() + 1, data.end(), blockBuffer_.begin() + start);
  return std::vector<uint8_t>{};
}

Loader::Reply Loader::ProgramBlock(const std::vector<uint8_t>& data) {
  if (!geometry_) return Refuse("no block geometry for type " + std::to_string(config_.typeCode));
  if (data.size() != 3) return Refuse("ProgramBlock needs 3 bytes of address");
  // The address is 24-bit little-endian: bytes 00 04 00 give 1024.
  const uint32_t blockAddress = ReadU16(data.data()) | uint32_t{data[2]} << 16;
  const std::optional<size_t> offset = OffsetOf(config_.address, *geometry_, blockAddress);
  // The address must lie on the block grid, and the whole block must end inside the flash.
  if (!offset || *offset + geometry_->blockSize > geometry_->flashSize) {
    return Refuse("block address " + std::to_string(blockAddress) + " off the flash's blocks");
  }
  const size_t end = *offset + geometry_->blockSize;
  // Flash grows only to the end of the highest block programmed, padded with erased bytes, so
  // lower blocks that were never programmed read as erased.
  if (flash_.size() < end) flash_.resize(end, kErasedByte);
  std::copy(blockBuffer_.begin(), blockBuffer_.end(), flash_.begin() + *offset);
  programmedEnd_ = std::max(programmedEnd_, end);
  // Each programmed block address is recorded in order, repeats included.
  programmed_.push_back(blockAddress);
  return std::vector<uint8_t>{};
}

std::vector<uint8_t> Loader::Image() const {
  // Only the part up to programmedEnd_ is returned, so with no block programmed the image is
  // empty.
  return std::vector<uint8_t>(flash_.begin(), flash_.begin() + programmedEnd_);
}

}  // namespace sim

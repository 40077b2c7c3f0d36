#pragma once
// The firmware loaders of two other device families, whose loader answers at device address 240
// or 241: how an upload ended, and the pure rules the loaders follow (line speed, block geometry,
// gauge). The loaders themselves are operations of TDL_RS (DL_RS232.h).

#include <cstdint>
#include <optional>

namespace dl {

inline constexpr uint8_t kLoader240Address = 240;
inline constexpr uint8_t kLoader241Address = 241;

// How a loader call ended. The user has been told in every case but an empty file name and
// kCancelled, which end silently.
enum class LoaderOutcome {
  kDone,         // every block sent and "Загрузка окончена." shown
  kLinkFailed,   // the line speed was refused, or erase, a chunk, a block or (240) finish failed
  kFileRefused,  // an empty name, a missing or unreadable file, an image too long for the device
  kWrongDevice,  // the device's type code or variant is not the expected one, or has no geometry
  kCancelled,    // Cancel pressed while waiting for the loader or between blocks
};

// The longest image file a loader reads. Command 20 carries a block's address in 24 bits: the 240
// loader's blocks lie at their offset in the image, so an image reaches at most 16 MiB; the 241
// loader's block b lies at (b - 1) x 1024, so at most 16384 blocks of 1536 bytes. Less than a
// block behind the last one is allowed (it is never sent). The 240 loader's types take far less
// (LoaderGeometry::largestImage), which it says once it knows the type.
inline constexpr uint64_t kLoader240ImageMaxBytes = (uint64_t{1} << 24) + 255;
inline constexpr uint64_t kLoader241ImageMaxBytes = (uint64_t{1} << 24) / 1024 * 1536 + 1535;

struct LoaderGeometry {
  uint32_t blockSize;     // bytes of the image per block
  uint32_t chunkSize;     // bytes per request of command 10
  uint32_t largestImage;  // bytes; 0: no limit
};

// Block geometry of the 240 loader by the type code the device reports: 663, 916, 1172, 2195 and
// 7829; nothing for any other type code.
std::optional<LoaderGeometry> Loader240Geometry(uint16_t typeCode);
// The 241 loader: blocks of 1536 bytes in chunks of 128, no size limit of its own.
LoaderGeometry Loader241Geometry();
// Whether the 241 loader can address every whole block of an image of `imageBytes`: command 20
// carries 24 address bits and a block takes 1024 of them, so 16384 blocks at most. A remainder
// shorter than a block is not sent and does not count.
bool Loader241ImageFits(uint64_t imageBytes);

// The 240 loader's line speed for a device clock in hertz: 4800 × clock / 7372800 baud, to the
// nearest integer with halves to the even one (7372800 Hz gives 4800 baud). Nothing when that is
// not a speed at all (below 1 baud, beyond 32 bits, or not a number).
std::optional<uint32_t> LoaderBaudRate(double clockHz);

// The gauge after block `block` of `blocks` (both from 1): block × 100 / blocks to the nearest
// integer, halves to the even one (1 of 8 gives 12, 3 of 8 gives 38).
int LoaderGaugePercent(uint32_t block, uint32_t blocks);

}  // namespace dl

#pragma once
// The firmware loaders of two other device families, answering at device address 240 or 241 in
// place of the PIC32 bootloader. Like Bootloader, this part knows nothing of time, power or faults:
// it takes a decoded request and says what the reply's data is, or that the request is refused (no
// reply at all).
//
// Commands (arguments little-endian; replies carry no data unless said):
//    1 Identify       -> 240: variant, type code (2)
//                        241: type code (2), 00 00, variant << 4, 00, six identification bytes
//    2 Erase          (240 only) the whole flash becomes FF
//   10 LoadChunk      c (1), exactly one chunk of bytes -> block buffer at c * chunk size
//   20 ProgramBlock   address: low 16 bits (2), bits 16-23 (1); block buffer -> flash
//    6 Finish         (the caller then leaves the loader)
//
// Geometry by address and type code (block, chunk, flash size in bytes):
//   240:  663: 256, 128, 126976    916 and 1172: 128, 128, 15360    2195: 64, 64, 7168
//         7829: 128, 128, 31744    any other type code: no geometry, so no chunk or block is taken
//   241:  any type code: 1536, 128, 1048576
// At 240 the block address is the block's byte offset in the image. At 241 it counts two units per
// three image bytes (a 24-bit instruction takes two address units), so address 1024 is image offset
// 1536, the second block.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sim {

constexpr uint8_t kLoader240Address = 240;
constexpr uint8_t kLoader241Address = 241;

enum LoaderCommand : uint8_t {
  kLoaderIdentify = 1,
  kLoaderErase = 2,
  kLoaderFinish = 6,
  kLoaderLoadChunk = 10,
  kLoaderProgramBlock = 20,
};

struct LoaderConfig {
  uint8_t address = 0;      // 240 or 241; 0: the device has no such loader
  uint16_t typeCode = 663;  // reported by Identify
  uint8_t variant = 3;      // 0 to 15
  std::array<uint8_t, 6> id{'S', 'I', 'M', 'L', 'D', '1'};  // 241's six identification bytes
};

struct LoaderGeometry {
  size_t blockSize = 0;
  size_t chunkSize = 0;
  size_t flashSize = 0;
};

// Nothing for a type code the loader at `address` has no geometry for.
std::optional<LoaderGeometry> LoaderGeometryFor(uint8_t address, uint16_t typeCode);

// The type code a loader reports unless told otherwise: 663 at 240, 65 at 241.
uint16_t DefaultLoaderType(uint8_t address);

class Loader {
 public:
  explicit Loader(LoaderConfig config);

  // Runs one request; nothing when it is refused (unknown command, wrong argument length, a chunk
  // of another size, a block address off the block grid or past the flash).
  std::optional<std::vector<uint8_t>> Execute(uint8_t command, const std::vector<uint8_t>& data);
  // Why the last Execute refused its request, in words for the frame log.
  const std::string& Refusal() const { return refusal_; }

  const LoaderConfig& Config() const { return config_; }
  // The flash from offset 0 to the end of the highest block programmed; erased bytes are FF.
  std::vector<uint8_t> Image() const;
  // The address of every ProgramBlock taken, in order.
  const std::vector<uint32_t>& ProgrammedAddresses() const { return programmed_; }
  // How many times the flash was erased.
  int Erasures() const { return erasures_; }

 private:
  using Reply = std::optional<std::vector<uint8_t>>;
  std::vector<uint8_t> Identify() const;
  Reply Erase(const std::vector<uint8_t>& data);
  Reply LoadChunk(const std::vector<uint8_t>& data);
  Reply ProgramBlock(const std::vector<uint8_t>& data);
  Reply Refuse(std::string why);

  LoaderConfig config_;
  std::optional<LoaderGeometry> geometry_;
  std::vector<uint8_t> flash_;        // grows on demand up to the geometry's flash size
  std::vector<uint8_t> blockBuffer_;  // one block, starts FF and keeps its contents
  size_t programmedEnd_ = 0;
  std::vector<uint32_t> programmed_;
  int erasures_ = 0;
  std::string refusal_;
};

}  // namespace sim

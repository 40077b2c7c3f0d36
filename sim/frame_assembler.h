#pragma once
// Cuts the byte stream from the host into frames. A frame ends when its length byte says so (0
// meaning 256), never on silence; only a pause of more than kFrameGapMs inside a frame throws the
// started frame away, so that a host that gave up half-way does not shift every later frame.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sim {

constexpr uint32_t kFrameGapMs = 100;

class FrameAssembler {
 public:
  struct Result {
    std::vector<std::vector<uint8_t>> frames;  // complete frames, in arrival order
    std::vector<size_t> ends;  // for each frame, the index in the bytes fed of its last byte
    size_t discardedBytes = 0;                 // bytes of a partial frame dropped after a gap
  };

  // Takes bytes that arrived at `nowMs` (a wrapping millisecond tick).
  Result Feed(const std::vector<uint8_t>& bytes, uint32_t nowMs);

  size_t PendingBytes() const { return partial_.size(); }

 private:
  std::vector<uint8_t> partial_;
  uint32_t lastByteMs_ = 0;
};

}  // namespace sim

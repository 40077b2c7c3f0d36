/*
 * Collects host bytes into frames across calls in partial_, reading the frame length from its
 * first byte. A partial frame is dropped when more than kFrameGapMs passes before its next bytes.
 */
#include "frame_assembler.h"

#include "frame_codec.h"

namespace sim {

FrameAssembler::Result FrameAssembler::Feed(const std::vector<uint8_t>& bytes, uint32_t nowMs) {
  Result result;
  if (bytes.empty()) return result;
  // The signed difference stays correct across a wrap of the tick.
  if (!partial_.empty() &&
      static_cast<int32_t>(nowMs - lastByteMs_) > static_cast<int32_t>(kFrameGapMs)) {
    result.discardedBytes = partial_.size();
    partial_.clear();
  }
  lastByteMs_ = nowMs;
  for (size_t i = 0; i < bytes.size(); ++i) {
    partial_.push_back(bytes[i]);
    const size_t length = partial_[0] == 0 ? kMaxFrameLength : partial_[0];
    if (partial_.size() == length) {
      result.frames.push_back(std::move(partial_));
      result.ends.push_back(i);
      partial_.clear();
    }
  }
  return result;
}

}  // namespace sim

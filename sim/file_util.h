#pragma once
// Whole-file reads and writes. Writes go to a temporary file in the target's folder first and are
// renamed over the target, so a failure never leaves a partial file behind.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace sim {

// Reads the whole file into `bytes`. A file of more than `maxBytes` bytes is refused ("PATH is
// larger than N bytes") after reading just one byte past the limit, so that an endless source such
// as /dev/zero or a FIFO cannot fill the memory.
bool ReadWholeFile(const std::string& path, size_t maxBytes, std::vector<uint8_t>& bytes,
                   std::string& error);
bool WriteFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes,
                         std::string& error);

// A temporary name in the file system that is unlinked when this object goes, unless released
// (once a rename has taken it over).
class UnlinkGuard {
 public:
  explicit UnlinkGuard(std::string path) : path_(std::move(path)) {}
  ~UnlinkGuard();
  UnlinkGuard(const UnlinkGuard&) = delete;
  UnlinkGuard& operator=(const UnlinkGuard&) = delete;
  void Release() { path_.clear(); }

 private:
  std::string path_;
};

}  // namespace sim

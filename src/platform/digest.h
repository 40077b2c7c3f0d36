#pragma once
// The size and SHA-256 of a file's bytes: what the service record and a step's report name a
// firmware or settings file by, so that two files of one name can be told apart.

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

struct Digest {
  uint64_t size = 0;
  std::string sha256;  // lower-case hexadecimal
};

Digest DigestOf(const std::vector<uint8_t>& bytes);

}  // namespace platform

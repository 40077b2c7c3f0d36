#include "digest.h"

#include <sha2.h>

namespace platform {

Digest DigestOf(const std::vector<uint8_t>& bytes) {
  char hex[SHA256_DIGEST_STRING_LENGTH];
  // SHA256Data writes the digest as hexadecimal text into hex.
  SHA256Data(bytes.data(), bytes.size(), hex);
  return Digest{bytes.size(), hex};
}

}  // namespace platform

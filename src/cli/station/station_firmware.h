#pragma once
// The station's firmware, proven: the SHA-256 it must have comes from --expect-sha256 and from a
// FILE.sha256 beside it in the format of sha256sum ("HEX  NAME" or "HEX *NAME" lines), used when
// it is there. Both are checked before the station starts; with either, the file is read again and
// checked before each device, so that a file replaced during a shift is never sent.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "digest.h"

namespace cli {

// Whether `text` is a SHA-256 in hexadecimal: 64 hex digits, of either case.
bool IsSha256Hex(const std::string& text);

// The SHA-256 that `sums`, the text of a sha256sum file, gives for the file named `fileName`
// (compared with each line's name without its folder). A file of one line whose name is "-" or
// missing names the firmware too. Nothing when no line names it. Lower-case.
std::optional<std::string> Sha256ForFile(const std::string& sums, const std::string& fileName);

class StationFirmware {
 public:
  // `say` shows a refusal to the user.
  using Say = std::function<void(const std::string& text)>;

  // Reads the firmware at `path` and what it must be: `expected` (--expect-sha256, may be empty)
  // and PATH.sha256 when that exists. Nothing, with the reason said, when a file cannot be read,
  // the two expectations differ, or the firmware is not what they expect: the station must not
  // start (exit status 3).
  static std::optional<StationFirmware> Load(const std::string& path, const std::string& expected,
                                             const Say& say);

  const std::string& Path() const { return path_; }
  const std::string& Sha256() const { return digest_.sha256; }
  // Where the expected SHA-256 came from: "--expect-sha256", the .sha256 file's path, or empty
  // when nothing was expected.
  const std::string& ExpectedFrom() const { return expectedFrom_; }

  // The bytes for the next device: read again and checked when a SHA-256 is expected, the bytes
  // read at the start otherwise. Nothing, with the reason said, when the file has changed or can no
  // longer be read: the station must stop.
  std::optional<std::vector<uint8_t>> ForDevice(const Say& say) const;

 private:
  // Reads the file and checks it against the expectation; nothing (said) when it fails.
  std::optional<std::vector<uint8_t>> ReadChecked(const Say& say) const;

  std::string path_;
  std::vector<uint8_t> bytes_;
  platform::Digest digest_;
  std::string expected_;
  std::string expectedFrom_;
};

}  // namespace cli

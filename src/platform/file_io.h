#pragma once
// Whole-file reads and writes. A write goes to a temporary file in the same folder, is flushed to
// the disk and then renamed over the target, so the target is either the old file or the new one.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

bool FileExists(const std::string& path);
// Nothing when the file cannot be opened or read.
std::optional<std::vector<uint8_t>> ReadFileWhole(const std::string& path);
// False (errno set) when any part of the write fails; the target is then left as it was.
bool WriteFileWhole(const std::string& path, const std::string& bytes);
bool WriteFileWhole(const std::string& path, const std::vector<uint8_t>& bytes);
// Writes a new file in `folder` (the current directory when empty) without ever replacing one:
// named stem + extension, or stem + "_2" + extension, "_3", ... when the name is taken, up to
// `maxTries` names. The bytes are written to a temporary file, flushed and then given the name, so
// no partial file is ever seen under it. Returns the path written, or nothing (errno set).
std::optional<std::string> WriteNewFileWhole(const std::string& folder, const std::string& stem,
                                             const std::string& extension,
                                             const std::vector<uint8_t>& bytes,
                                             int maxTries = 1000);
// The text of the last system error (errno).
std::string LastErrorText();

}  // namespace platform

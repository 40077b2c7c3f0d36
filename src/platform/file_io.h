#pragma once
// Whole-file reads and writes.
//
// A file the user names is hostile until checked: it is opened once, without blocking and without
// becoming the program's terminal, checked on that descriptor to be a regular file no longer than
// its format can be, and read from that descriptor to exactly the size it had.
//
// A write goes to a new temporary file in the same folder (created exclusively, never through a
// symbolic link, with the permissions the user's umask leaves of 0666), is flushed to the disk and
// then given its name with a rename (or a hard link, for a file that must not replace another);
// the folder is flushed too, so that the name survives a power cut. The target is either the old
// file or the new one; a symbolic link someone put where the file goes is replaced, never followed.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

bool FileExists(const std::string& path);

// A file the user named, as ReadUserFile found it.
struct UserFile {
  std::vector<uint8_t> bytes;
  // Empty when the file was read whole; else why not, in the user's words (Russian, UTF-8), to
  // follow the file's name: "это именованный канал (FIFO), а не обычный файл".
  std::string refusal;
  // No file of that name.
  bool missing = false;

  bool Read() const { return refusal.empty(); }
};

// Reads a regular file of at most `maxBytes` bytes. Anything else (a folder, a FIFO, a device, a
// socket, a longer file, one that changes its size while it is read) is refused without waiting
// and without reading more than `maxBytes` + 1 bytes.
UserFile ReadUserFile(const std::string& path, uint64_t maxBytes);

// "Не могу прочитать файл NAME (REASON)." for a refused UserFile.
std::string CannotReadText(const std::string& path, const UserFile& file);

// False (errno set) when any part of the write fails; the target is then left as it was.
bool WriteFileWhole(const std::string& path, const std::string& bytes);
bool WriteFileWhole(const std::string& path, const std::vector<uint8_t>& bytes);
// Writes a new file in `folder` (the current directory when empty) without ever replacing one:
// named stem + extension, or stem + "_2" + extension, "_3", ... when the name is taken, up to
// `maxTries` names. Returns the path written, or nothing (errno set; EPERM for a folder that
// SharedFolderRefusal refuses).
std::optional<std::string> WriteNewFileWhole(const std::string& folder, const std::string& stem,
                                             const std::string& extension,
                                             const std::vector<uint8_t>& bytes,
                                             int maxTries = 1000);

// Why new files must not go into `folder` (the current directory when empty): every user may
// write in it and no sticky bit keeps them from replacing or removing what another put there.
// The reason names the folder (Russian, UTF-8). Nothing for any other folder, and for one that
// cannot be looked at (the write then fails with its own reason).
std::optional<std::string> SharedFolderRefusal(const std::string& folder);

// The text of the last system error (errno).
std::string LastErrorText();

}  // namespace platform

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

#include <sys/types.h>

#include <cstdint>
#include <functional>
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
// socket, a longer file) is refused without waiting and without reading more than `maxBytes` + 1
// bytes. So is a file that changes while it is read: its size, modification time or change time
// after the read differ from what they were before it (a file rewritten in place at the same size
// would otherwise give a mix of old and new bytes). `afterOpen`, when given, is called once between
// the first look at the open file and the read: tests change the file there.
UserFile ReadUserFile(const std::string& path, uint64_t maxBytes,
                      const std::function<void()>& afterOpen = {});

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

// Why new files must not go into `folder`: it belongs to another user than `user` (the one running
// the program) and root, who could replace or remove what is put there, as ssh refuses a key in a
// folder that others own. The reason names the folder and its owner (Russian, UTF-8). Nothing for
// a folder of `user` or root, and for one that cannot be looked at.
std::optional<std::string> ForeignFolderRefusal(const std::string& folder, uid_t user);

// `path` made absolute against the current directory and cleaned of "." and ".." parts, doubled
// and trailing slashes, byte for byte: nothing is looked up, no symbolic link resolved, and a name
// that is not UTF-8 keeps its bytes. An empty path stands for the current directory.
std::string AbsolutePath(const std::string& path);

// Makes the folder `folder` and the missing folders above it (0777 less the umask), by the bytes of
// its name. True when it is a folder afterwards; false, with errno set, otherwise.
bool MakeFolders(const std::string& folder);

// The text of the last system error (errno).
std::string LastErrorText();

// The reason of a failed file or folder operation in the user's words (Russian, UTF-8), for the
// errors a write meets: "на диске нет места" for ENOSPC; the system's text for the rare others.
std::string ErrorText(int error);

}  // namespace platform

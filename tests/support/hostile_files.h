#pragma once
// Files that a user may name and that no reader must take for a firmware or settings file: a FIFO
// (opening one for reading blocks until a writer comes, unless done without blocking) and a sparse
// file of any size (it takes no room on the disk, but reading it to its end takes its size in
// memory).

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <string>

// Makes a FIFO at `path`; false when it cannot.
inline bool MakeFifo(const std::string& path) {
  return ::mkfifo(path.c_str(), 0600) == 0;
}

// Makes a file of `size` bytes at `path` that holds no data blocks; false when it cannot.
inline bool MakeSparseFile(const std::string& path, uint64_t size) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  const bool ok = ::ftruncate(fd, static_cast<off_t>(size)) == 0;
  return ::close(fd) == 0 && ok;
}

// What ReadUserFile says of a file of `size` bytes over a cap of `cap`.
inline std::string OverCapText(uint64_t size, uint64_t cap) {
  return "в нём " + std::to_string(size) + " байт, а в файле такого вида их не больше " +
         std::to_string(cap);
}

inline constexpr char kFifoText[] = "это именованный канал (FIFO), а не обычный файл";

#include "file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

namespace platform {

bool FileExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

std::optional<std::vector<uint8_t>> ReadFileWhole(const std::string& path) {
  // Plain system calls, so that every read error (a folder, an I/O error) is seen and errno kept;
  // a stream would take a failed read for the end of the file.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct CloseFd {
    int fd;
    ~CloseFd() {
      const int saved = errno;
      ::close(fd);
      errno = saved;
    }
  } closeFd{fd};
  std::vector<uint8_t> bytes;
  uint8_t buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n == 0) return bytes;
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    bytes.insert(bytes.end(), buffer, buffer + n);
  }
}

namespace {

bool WriteAll(int fd, const uint8_t* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// The file a write must replace: the target of a symbolic link rather than the link itself.
std::string RealTarget(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
  char resolved[PATH_MAX];
  return ::realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

// A replaced file keeps its permissions; a new one gets what the user's umask allows.
mode_t ModeFor(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) return st.st_mode & 07777;
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

bool WriteWhole(const std::string& requested, const uint8_t* data, size_t size) {
  const std::string path = RealTarget(requested);
  std::string temp = path + ".XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) return false;
  ::fchmod(fd, ModeFor(path));
  const bool ok = WriteAll(fd, data, size) && ::fsync(fd) == 0;
  const int savedErrno = errno;
  if (::close(fd) != 0 || !ok || ::rename(temp.c_str(), path.c_str()) != 0) {
    const int err = ok ? errno : savedErrno;
    ::unlink(temp.c_str());
    errno = err;
    return false;
  }
  return true;
}

// Gives the finished temporary file the name `path` unless that name is taken: a hard link is made
// atomically or not at all. File systems without hard links get the name reserved with an
// exclusive create and then replaced by the temporary file.
bool LinkNew(const std::string& temp, const std::string& path) {
  if (::link(temp.c_str(), path.c_str()) == 0) {
    ::unlink(temp.c_str());
    return true;
  }
  if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS) return false;
  const int reserved = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (reserved < 0) return false;
  ::close(reserved);
  if (::rename(temp.c_str(), path.c_str()) == 0) return true;
  const int err = errno;
  ::unlink(path.c_str());
  errno = err;
  return false;
}

}  // namespace

std::optional<std::string> WriteNewFileWhole(const std::string& folder, const std::string& stem,
                                             const std::string& extension,
                                             const std::vector<uint8_t>& bytes, int maxTries) {
  const std::string prefix = folder.empty() ? std::string() : folder + "/";
  std::string temp = prefix + "." + stem + extension + ".XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) return std::nullopt;
  ::fchmod(fd, ModeFor(prefix + stem + extension));
  const bool ok = WriteAll(fd, bytes.data(), bytes.size()) && ::fsync(fd) == 0;
  int err = errno;
  if (::close(fd) != 0 && ok) err = errno;
  if (ok) {
    for (int n = 1; n <= maxTries; ++n) {
      const std::string path =
          prefix + stem + (n == 1 ? std::string() : "_" + std::to_string(n)) + extension;
      if (LinkNew(temp, path)) return path;
      err = errno;
      if (err != EEXIST) break;
    }
  }
  ::unlink(temp.c_str());
  errno = err;
  return std::nullopt;
}

bool WriteFileWhole(const std::string& path, const std::string& bytes) {
  return WriteWhole(path, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

bool WriteFileWhole(const std::string& path, const std::vector<uint8_t>& bytes) {
  return WriteWhole(path, bytes.data(), bytes.size());
}

std::string LastErrorText() {
  return std::strerror(errno);
}

}  // namespace platform

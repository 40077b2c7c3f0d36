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
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return bytes;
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

}  // namespace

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

#include "file_util.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "unique_fd.h"

namespace sim {
namespace {

std::string Failure(const std::string& what, const std::string& path) {
  return what + " " + path + ": " + std::strerror(errno);
}

}  // namespace

bool ReadWholeFile(const std::string& path, size_t maxBytes, std::vector<uint8_t>& bytes,
                   std::string& error) {
  // Opened without blocking, so that a FIFO with no writer reads as empty instead of hanging the
  // open; the reads themselves block as usual.
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  const int flags = fd.Valid() ? ::fcntl(fd.Get(), F_GETFL) : -1;
  if (flags < 0 || ::fcntl(fd.Get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
    error = Failure("cannot open", path);
    return false;
  }
  bytes.clear();
  uint8_t chunk[65536];
  for (;;) {
    // Never more than one byte past the limit: enough to tell that the file is too large.
    const size_t room = maxBytes + 1 - bytes.size();
    const ssize_t n = ::read(fd.Get(), chunk, std::min(sizeof chunk, room));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = Failure("cannot read", path);
      return false;
    }
    if (n == 0) return true;
    bytes.insert(bytes.end(), chunk, chunk + n);
    if (bytes.size() > maxBytes) {
      bytes.clear();
      error = path + " is larger than " + std::to_string(maxBytes) + " bytes";
      return false;
    }
  }
}

bool WriteFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes,
                         std::string& error) {
  std::string temp = path + ".XXXXXX";
  UniqueFd fd(::mkstemp(temp.data()));
  if (!fd.Valid()) {
    error = Failure("cannot create a temporary file for", path);
    return false;
  }
  UnlinkGuard guard(temp);
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd.Get(), bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = Failure("cannot write", temp);
      return false;
    }
    done += static_cast<size_t>(n);
  }
  // mkstemp makes the file private; give it the usual permissions of a data file.
  if (::fchmod(fd.Get(), 0644) != 0 || ::fsync(fd.Get()) != 0) {
    error = Failure("cannot finish", temp);
    return false;
  }
  fd.Reset();
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    error = Failure("cannot rename the temporary file to", path);
    return false;
  }
  guard.Release();
  return true;
}

UnlinkGuard::~UnlinkGuard() {
  if (!path_.empty()) ::unlink(path_.c_str());
}

}  // namespace sim

#include "file_io.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "unique_fd.h"

namespace platform {
namespace {

// Why a file of this kind is no file to read.
std::string KindRefusal(mode_t mode) {
  if (S_ISDIR(mode)) return "это папка, а не файл";
  if (S_ISFIFO(mode)) return "это именованный канал (FIFO), а не обычный файл";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "это устройство, а не обычный файл";
  if (S_ISSOCK(mode)) return "это сокет, а не обычный файл";
  return "это не обычный файл";
}

std::string ErrorRefusal(int error) {
  switch (error) {
    case ENOENT:
      return "нет такого файла";
    case EACCES:
    case EPERM:
      return "нет прав на его чтение";
    case ENXIO:
      return "это не обычный файл";
    default:
      return std::strerror(error);
  }
}

UserFile Refused(std::string reason, bool missing = false) {
  UserFile file;
  file.refusal = std::move(reason);
  file.missing = missing;
  return file;
}

constexpr char kChangedWhileRead[] = "файл изменился во время чтения";

bool SameTime(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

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

// The folder part of `path` ("." when it has none) and the name in it.
void SplitPath(const std::string& path, std::string& folder, std::string& name) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    folder = ".";
    name = path;
  } else {
    folder = slash == 0 ? "/" : path.substr(0, slash);
    name = path.substr(slash + 1);
  }
}

int OpenFolder(const std::string& folder) {
  return ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

bool SharedWithoutSticky(const struct stat& st) {
  return (st.st_mode & S_IWOTH) != 0 && (st.st_mode & S_ISVTX) == 0;
}

// A new file in the folder `dir` named "." + `base` + a random suffix, created exclusively (so
// never through a link someone placed there) with 0666 less the umask. Its descriptor, or -1.
int CreateTemporary(int dir, const std::string& base, std::string& name) {
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  for (int attempt = 0; attempt < 100; ++attempt) {
    unsigned char random[8];
    if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) return -1;
    name = "." + base + ".";
    for (unsigned char r : random) name += kLetters[r % (sizeof kLetters - 1)];
    const int fd =
        ::openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

// Writes `size` bytes to a new temporary file in `dir` and flushes it; its name, or nothing
// (errno set, no file left).
std::optional<std::string> WriteTemporary(int dir, const std::string& base, const uint8_t* data,
                                          size_t size) {
  std::string name;
  Fd fd(CreateTemporary(dir, base, name));
  if (!fd.Valid()) return std::nullopt;
  if (WriteAll(fd.Get(), data, size) && ::fsync(fd.Get()) == 0 && fd.Close()) return name;
  const int err = errno;
  ::unlinkat(dir, name.c_str(), 0);
  errno = err;
  return std::nullopt;
}

// Gives the finished temporary file the name `name` unless that name is taken (by anything, a
// symbolic link included): a hard link is made atomically or not at all. File systems without
// hard links get the name reserved with an exclusive create and then replaced by the temporary.
bool LinkNew(int dir, const std::string& temp, const std::string& name) {
  if (::linkat(dir, temp.c_str(), dir, name.c_str(), 0) == 0) {
    ::unlinkat(dir, temp.c_str(), 0);
    return true;
  }
  if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS) return false;
  const int reserved =
      ::openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (reserved < 0) return false;
  ::close(reserved);
  if (::renameat(dir, temp.c_str(), dir, name.c_str()) == 0) return true;
  const int err = errno;
  ::unlinkat(dir, name.c_str(), 0);
  errno = err;
  return false;
}

bool WriteWhole(const std::string& path, const uint8_t* data, size_t size) {
  std::string folder, name;
  SplitPath(path, folder, name);
  const Fd dir(OpenFolder(folder));
  if (!dir.Valid()) return false;
  const std::optional<std::string> temp = WriteTemporary(dir.Get(), name, data, size);
  if (!temp) return false;
  // The rename replaces whatever holds the name, a symbolic link included, and never writes
  // through it.
  if (::renameat(dir.Get(), temp->c_str(), dir.Get(), name.c_str()) != 0) {
    const int err = errno;
    ::unlinkat(dir.Get(), temp->c_str(), 0);
    errno = err;
    return false;
  }
  return ::fsync(dir.Get()) == 0;
}

}  // namespace

bool FileExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

UserFile ReadUserFile(const std::string& path, uint64_t maxBytes,
                      const std::function<void()>& afterOpen) {
  // Looked at before it is opened, so that a device node is never opened at all; then checked
  // again on the descriptor, which is what is read.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return Refused(ErrorRefusal(errno), errno == ENOENT);
  if (!S_ISREG(st.st_mode)) return Refused(KindRefusal(st.st_mode));
  const Fd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!fd.Valid()) return Refused(ErrorRefusal(errno), errno == ENOENT);
  if (::fstat(fd.Get(), &st) != 0) return Refused(ErrorRefusal(errno));
  if (!S_ISREG(st.st_mode)) return Refused(KindRefusal(st.st_mode));
  const auto size = static_cast<uint64_t>(st.st_size);
  if (size > maxBytes) {
    return Refused("в нём " + std::to_string(size) + " байт, а в файле такого вида их не больше " +
                   std::to_string(maxBytes));
  }
  if (afterOpen) afterOpen();
  UserFile file;
  file.bytes.resize(static_cast<size_t>(size));
  size_t done = 0;
  // One byte more than the size, to see a file that has grown since.
  uint8_t extra = 0;
  for (;;) {
    uint8_t* at = done < file.bytes.size() ? file.bytes.data() + done : &extra;
    const size_t want = done < file.bytes.size() ? file.bytes.size() - done : 1;
    const ssize_t n = ::read(fd.Get(), at, want);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Refused(ErrorRefusal(errno));
    }
    if (n == 0) break;
    if (done == file.bytes.size()) return Refused(kChangedWhileRead);
    done += static_cast<size_t>(n);
  }
  if (done != file.bytes.size()) return Refused(kChangedWhileRead);
  // Rewritten in place while it was read, at the same size: its times tell. (A file system that
  // keeps no change time would show none, and a writer within the same clock tick neither.)
  struct stat after {};
  if (::fstat(fd.Get(), &after) != 0) return Refused(ErrorRefusal(errno));
  if (after.st_size != st.st_size || !SameTime(after.st_mtim, st.st_mtim) ||
      !SameTime(after.st_ctim, st.st_ctim)) {
    return Refused(kChangedWhileRead);
  }
  return file;
}

std::string CannotReadText(const std::string& path, const UserFile& file) {
  return "Не могу прочитать файл " + path + " (" + file.refusal + ").";
}

std::optional<std::string> WriteNewFileWhole(const std::string& folder, const std::string& stem,
                                             const std::string& extension,
                                             const std::vector<uint8_t>& bytes, int maxTries) {
  const Fd dir(OpenFolder(folder));
  if (!dir.Valid()) return std::nullopt;
  struct stat st {};
  if (::fstat(dir.Get(), &st) != 0) return std::nullopt;
  if (SharedWithoutSticky(st)) {
    errno = EPERM;
    return std::nullopt;
  }
  const std::optional<std::string> temp =
      WriteTemporary(dir.Get(), stem + extension, bytes.data(), bytes.size());
  if (!temp) return std::nullopt;
  int err = 0;
  for (int n = 1; n <= maxTries; ++n) {
    const std::string name = stem + (n == 1 ? std::string() : "_" + std::to_string(n)) + extension;
    if (LinkNew(dir.Get(), *temp, name)) {
      // A name whose folder entry may not last is taken back: the caller says it failed, and a
      // retry must not find a stray copy under the first name.
      if (::fsync(dir.Get()) != 0) {
        err = errno;
        ::unlinkat(dir.Get(), name.c_str(), 0);
        errno = err;
        return std::nullopt;
      }
      return folder.empty() ? name : folder + "/" + name;
    }
    err = errno;
    if (err != EEXIST) break;
  }
  ::unlinkat(dir.Get(), temp->c_str(), 0);
  errno = err;
  return std::nullopt;
}

std::optional<std::string> SharedFolderRefusal(const std::string& folder) {
  struct stat st {};
  if (::stat(folder.empty() ? "." : folder.c_str(), &st) != 0 || !SharedWithoutSticky(st)) {
    return std::nullopt;
  }
  return "в папку " + (folder.empty() ? std::string(".") : folder) +
         " может писать любой пользователь, а бита sticky у неё нет — чужой пользователь мог бы "
         "подменить или удалить файл";
}

bool WriteFileWhole(const std::string& path, const std::string& bytes) {
  return WriteWhole(path, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

bool WriteFileWhole(const std::string& path, const std::vector<uint8_t>& bytes) {
  return WriteWhole(path, bytes.data(), bytes.size());
}

std::optional<std::string> ForeignFolderRefusal(const std::string& folder, uid_t user) {
  struct stat st {};
  const std::string shown = folder.empty() ? std::string(".") : folder;
  if (::stat(shown.c_str(), &st) != 0 || st.st_uid == user || st.st_uid == 0) return std::nullopt;
  return "папка " + shown + " принадлежит другому пользователю (uid " + std::to_string(st.st_uid) +
         "), а не вам и не root — он мог бы подменить или удалить файл";
}

std::string AbsolutePath(const std::string& path) {
  std::filesystem::path whole(path.empty() ? "." : path);
  if (whole.is_relative()) {
    std::error_code error;
    const std::filesystem::path here = std::filesystem::current_path(error);
    if (!error) whole = here / whole;
  }
  std::string text = whole.lexically_normal().string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

bool MakeFolders(const std::string& folder) {
  const std::filesystem::path path(folder.empty() ? "." : folder);
  std::error_code error;
  std::filesystem::create_directories(path, error);
  std::error_code looked;
  if (std::filesystem::is_directory(path, looked)) return true;
  errno = error ? error.value() : ENOTDIR;
  return false;
}

std::string LastErrorText() {
  return std::strerror(errno);
}

std::string ErrorText(int error) {
  switch (error) {
    case ENOSPC:
      return "на диске нет места";
    case EDQUOT:
      return "превышена дисковая квота";
    case EACCES:
    case EPERM:
      return "нет прав доступа";
    case EROFS:
      return "файловая система только для чтения";
    case ENOENT:
      return "нет такого файла или папки";
    case ENOTDIR:
      return "это не папка";
    case EIO:
      return "ошибка ввода-вывода";
    case ENAMETOOLONG:
      return "слишком длинное имя";
    default:
      return std::strerror(error);
  }
}

}  // namespace platform

#include "port_openers.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>

namespace platform {
namespace {

// Unix98 pseudo-terminal slaves: majors 136 to 143, 256 minors each, numbered on from 136:0.
constexpr unsigned kPtySlaveMajorFirst = 136;
constexpr unsigned kPtySlaveMajorLast = 143;
constexpr unsigned kMinorsPerMajor = 256;

struct FolderCloser {
  void operator()(DIR* folder) const { ::closedir(folder); }
};
using Folder = std::unique_ptr<DIR, FolderCloser>;

bool IsNumber(const std::string& name) {
  return !name.empty() &&
         std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The pseudo-terminal index of the slave `node` (/dev/pts/N has index N), or -1 for another node.
long PtyIndex(const std::string& node) {
  struct stat st {};
  if (::stat(node.c_str(), &st) != 0 || !S_ISCHR(st.st_mode)) return -1;
  const unsigned maj = major(st.st_rdev);
  if (maj < kPtySlaveMajorFirst || maj > kPtySlaveMajorLast) return -1;
  return static_cast<long>((maj - kPtySlaveMajorFirst) * kMinorsPerMajor + minor(st.st_rdev));
}

// Whether descriptor `fd` of the process whose /proc folder is `processFolder` is the master of
// pseudo-terminal `index`: a /dev/ptmx descriptor whose fdinfo names that tty-index. A master
// whose index the kernel does not show counts as the port's, so that its holder is never taken
// for a competitor.
bool IsMasterOf(const std::string& processFolder, const std::string& fd, long index) {
  std::ifstream info(processFolder + "/fdinfo/" + fd);
  std::string key;
  while (info >> key) {
    if (key == "tty-index:") {
      long shown = -1;
      info >> shown;
      return shown == index;
    }
    info.ignore(LONG_MAX, '\n');
  }
  return true;
}

}  // namespace

std::string ProcessName(const std::string& procRoot, pid_t pid) {
  std::ifstream comm(procRoot + "/" + std::to_string(pid) + "/comm");
  std::string name;
  std::getline(comm, name);
  return name.empty() ? "?" : name;
}

namespace {

// The processes other than this one that have `devicePath`'s node open, in /proc's order; with
// `firstOnly` the search ends at the first. One folder of /proc a process and one readlinkat a
// descriptor, all relative to open folders, so that nothing is built or looked up twice.
std::vector<PortHolder> FindOpeners(const std::string& devicePath, const std::string& procRoot,
                                    bool firstOnly) {
  std::vector<PortHolder> openers;
  char resolved[PATH_MAX];
  if (!::realpath(devicePath.c_str(), resolved)) return openers;
  const std::string node = resolved;
  const long ptyIndex = PtyIndex(node);
  const Folder proc(::opendir(procRoot.c_str()));
  if (!proc) return openers;
  const int procFd = ::dirfd(proc.get());
  const std::string self = std::to_string(::getpid());
  char target[PATH_MAX];
  while (const dirent* entry = ::readdir(proc.get())) {
    const char* pid = entry->d_name;
    if (!IsNumber(pid) || self == pid) continue;
    // Another user's process, or one that has just ended: its folder does not open.
    const int fdFolder =
        ::openat(procFd, (std::string(pid) + "/fd").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fdFolder < 0) continue;
    const Folder fds(::fdopendir(fdFolder));
    if (!fds) {
      ::close(fdFolder);
      continue;
    }
    bool opens = false;
    bool holdsMaster = false;
    while (const dirent* fd = ::readdir(fds.get())) {
      if (fd->d_name[0] == '.') continue;
      // The kernel names each descriptor's file without touching it, while a stat() reaches the
      // file itself, which can hang for good on a network mount that no longer answers.
      const ssize_t n = ::readlinkat(fdFolder, fd->d_name, target, sizeof target - 1);
      if (n <= 0) continue;
      target[n] = '\0';
      if (node == target) {
        opens = true;
      } else if (ptyIndex >= 0 &&
                 (std::strcmp(target, "/dev/ptmx") == 0 ||
                  std::strcmp(target, "/dev/pts/ptmx") == 0) &&
                 IsMasterOf(procRoot + "/" + pid, fd->d_name, ptyIndex)) {
        holdsMaster = true;
      }
    }
    if (opens && !holdsMaster) {
      const auto number = static_cast<pid_t>(std::strtol(pid, nullptr, 10));
      openers.push_back({number, ProcessName(procRoot, number)});
      if (firstOnly) break;
    }
  }
  return openers;
}

}  // namespace

std::vector<PortHolder> OtherOpeners(const std::string& devicePath, const std::string& procRoot) {
  return FindOpeners(devicePath, procRoot, false);
}

bool HasOtherOpener(const std::string& devicePath, const std::string& procRoot) {
  return !FindOpeners(devicePath, procRoot, true).empty();
}

}  // namespace platform

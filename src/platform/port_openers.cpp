#include "port_openers.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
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

// Where a /proc/PID/fd entry leads, as the kernel names it; "" when it cannot be read. The kernel
// names each descriptor's file there without touching it, while a stat() reaches the file itself,
// which can hang for good on a network mount that no longer answers.
std::string LinkTarget(const std::string& path) {
  char target[PATH_MAX];
  const ssize_t n = ::readlink(path.c_str(), target, sizeof target);
  if (n <= 0 || static_cast<size_t>(n) >= sizeof target) return "";
  return std::string(target, static_cast<size_t>(n));
}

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

std::vector<PortHolder> OtherOpeners(const std::string& devicePath, const std::string& procRoot) {
  std::vector<PortHolder> openers;
  char resolved[PATH_MAX];
  if (!::realpath(devicePath.c_str(), resolved)) return openers;
  const std::string node = resolved;
  const long ptyIndex = PtyIndex(node);
  const Folder proc(::opendir(procRoot.c_str()));
  if (!proc) return openers;
  const std::string self = std::to_string(::getpid());
  while (const dirent* entry = ::readdir(proc.get())) {
    const std::string pid = entry->d_name;
    if (!IsNumber(pid) || pid == self) continue;
    const std::string processFolder = procRoot + "/" + pid;
    const Folder fds(::opendir((processFolder + "/fd").c_str()));
    if (!fds) continue;  // another user's process, or one that has just ended
    bool opens = false;
    bool holdsMaster = false;
    while (const dirent* fd = ::readdir(fds.get())) {
      if (fd->d_name[0] == '.') continue;
      const std::string target = LinkTarget(processFolder + "/fd/" + fd->d_name);
      if (target == node) {
        opens = true;
      } else if (ptyIndex >= 0 && (target == "/dev/ptmx" || target == "/dev/pts/ptmx") &&
                 IsMasterOf(processFolder, fd->d_name, ptyIndex)) {
        holdsMaster = true;
      }
    }
    if (opens && !holdsMaster) {
      const auto number = static_cast<pid_t>(std::strtol(pid.c_str(), nullptr, 10));
      openers.push_back({number, ProcessName(procRoot, number)});
    }
  }
  return openers;
}

}  // namespace platform

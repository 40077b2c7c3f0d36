#include "port_holders.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "port_look.h"
#include "safe_text.h"

namespace platform {
namespace {

std::string ProcessName(const std::string& procRoot, pid_t pid) {
  std::ifstream comm(procRoot + "/" + std::to_string(pid) + "/comm");
  std::string name;
  std::getline(comm, name);
  return name.empty() ? "?" : name;
}

void AddHolder(std::vector<PortHolder>& holders, const std::string& procRoot, pid_t pid) {
  if (pid == ::getpid()) return;
  for (const PortHolder& h : holders) {
    if (h.pid == pid) return;
  }
  holders.push_back({pid, ProcessName(procRoot, pid)});
}

// Lines of /proc/locks: "1: FLOCK  ADVISORY  WRITE 1234 00:05:123 0 EOF", the node given as
// major:minor (hexadecimal) of its file system and its inode number.
void LockHolders(const struct stat& node, const std::string& procRoot,
                 std::vector<PortHolder>& holders) {
  std::ifstream locks(procRoot + "/locks");
  std::string line;
  while (std::getline(locks, line)) {
    std::istringstream fields(line);
    std::string number, kind, mode, access, where;
    long pid = 0;
    // A lock that others wait for has "->" before its kind.
    fields >> number >> kind;
    if (kind == "->") fields >> kind;
    if (!(fields >> mode >> access >> pid >> where)) continue;
    unsigned major = 0, minor = 0;
    unsigned long long inode = 0;
    if (std::sscanf(where.c_str(), "%x:%x:%llu", &major, &minor, &inode) != 3) continue;
    if (major == ::major(node.st_dev) && minor == ::minor(node.st_dev) && inode == node.st_ino) {
      AddHolder(holders, procRoot, static_cast<pid_t>(pid));
    }
  }
}

// Where a /proc/PID/fd entry leads, as the kernel names it; "" when it cannot be read.
std::string LinkTarget(const std::string& path) {
  char target[PATH_MAX];
  const ssize_t n = ::readlink(path.c_str(), target, sizeof target);
  if (n <= 0 || static_cast<size_t>(n) >= sizeof target) return "";
  return std::string(target, static_cast<size_t>(n));
}

// The processes with a descriptor on the device node, `node` being its path with every link
// resolved. The kernel names each descriptor's file in /proc/PID/fd without touching it, while a
// stat() there reaches the file itself, which can hang for good on a network mount that no longer
// answers.
void OpenHolders(const std::string& node, const std::string& procRoot,
                 std::vector<PortHolder>& holders) {
  DIR* proc = ::opendir(procRoot.c_str());
  if (!proc) return;
  while (const dirent* entry = ::readdir(proc)) {
    const std::string name = entry->d_name;
    if (name.empty() ||
        !std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      continue;  // not a process
    }
    const std::string fdFolder = procRoot + "/" + name + "/fd";
    DIR* fds = ::opendir(fdFolder.c_str());
    if (!fds) continue;  // another user's process
    while (const dirent* fd = ::readdir(fds)) {
      if (fd->d_name[0] == '.') continue;
      if (LinkTarget(fdFolder + "/" + fd->d_name) == node) {
        AddHolder(holders, procRoot, static_cast<pid_t>(std::stol(name)));
        break;
      }
    }
    ::closedir(fds);
  }
  ::closedir(proc);
}

}  // namespace

std::vector<PortHolder> PortHolders(const std::string& devicePath, const std::string& procRoot) {
  std::vector<PortHolder> holders;
  struct stat node {};
  if (::stat(devicePath.c_str(), &node) != 0) return holders;
  LockHolders(node, procRoot, holders);
  if (!holders.empty()) return holders;
  char resolved[PATH_MAX];
  if (::realpath(devicePath.c_str(), resolved)) OpenHolders(resolved, procRoot, holders);
  return holders;
}

std::string HoldersText(const std::vector<PortHolder>& holders) {
  std::string text;
  for (const PortHolder& h : holders) {
    if (!text.empty()) text += ", ";
    // A command name is whatever its program chose, escape sequences included.
    text += SafeText(h.name) + " (pid " + std::to_string(h.pid) + ")";
  }
  return text;
}

bool SystemPortLook::Exists(const std::string& path) const {
  return ::access(path.c_str(), F_OK) == 0;
}

bool SystemPortLook::Accessible(const std::string& path) const {
  return ::access(path.c_str(), R_OK | W_OK) == 0;
}

std::vector<PortHolder> SystemPortLook::Holders(const std::string& path) const {
  return PortHolders(path);
}

}  // namespace platform

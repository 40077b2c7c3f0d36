/*
 * Finds the processes holding a serial port. It first takes the lock holders in /proc/locks whose
 * file system and inode match the node. Only when there are none does it take the processes that
 * have the node open, from OtherOpeners. AddHolder keeps each pid once and leaves this process
 * out. SystemPortLook answers its three questions with access(2) and PortHolders on the real
 * /proc.
 */
#include "port_holders.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "port_look.h"
#include "port_openers.h"
#include "text_escape.h"

namespace platform {
namespace {

void AddHolder(std::vector<PortHolder>& holders, const std::string& procRoot, pid_t pid) {
  // A lock this process holds on its own port is not listed as a holder.
  if (pid == ::getpid()) return;
  for (const PortHolder& h : holders) {
    if (h.pid == pid) return;
  }
  holders.push_back({pid, platform::ProcessName(procRoot, pid)});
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
    // A line whose location field does not read as three numbers is skipped.
    if (std::sscanf(where.c_str(), "%x:%x:%llu", &major, &minor, &inode) != 3) continue;
    if (major == ::major(node.st_dev) && minor == ::minor(node.st_dev) && inode == node.st_ino) {
      AddHolder(holders, procRoot, static_cast<pid_t>(pid));
    }
  }
}

}  // namespace

std::vector<PortHolder> PortHolders(const std::string& devicePath, const std::string& procRoot) {
  std::vector<PortHolder> holders;
  struct stat node {};
  // A path that cannot be stat-ed has no holders at all.
  if (::stat(devicePath.c_str(), &node) != 0) return holders;
  LockHolders(node, procRoot, holders);
  // Once a lock holder is found, the slower scan of every process's descriptors is skipped.
  if (!holders.empty()) return holders;
  for (const PortHolder& opener : OtherOpeners(devicePath, procRoot)) {
    AddHolder(holders, procRoot, opener.pid);
  }
  return holders;
}

std::string HoldersText(const std::vector<PortHolder>& holders) {
  std::string text;
  for (const PortHolder& h : holders) {
    if (!text.empty()) text += ", ";
    // A command name is whatever its program chose, escape sequences included.
    text += TerminalSafe(h.name) + " (pid " + std::to_string(h.pid) + ")";
  }
  return text;
}

bool SystemPortLook::Exists(const std::string& path) const {
  // access follows links, so a link to a missing node counts as absent.
  return ::access(path.c_str(), F_OK) == 0;
}

bool SystemPortLook::Accessible(const std::string& path) const {
  return ::access(path.c_str(), R_OK | W_OK) == 0;
}

std::vector<PortHolder> SystemPortLook::Holders(const std::string& path) const {
  return PortHolders(path);
}

}  // namespace platform

/*
 * Wraps one non-blocking inotify descriptor holding at most one watch on a device node.
 * StartAfterLook drops any old watch, discards pending events and records the node's device, inode
 * and start time. ForgetOwn discards the owner's own opens. KnownFree drains new events and checks
 * the node again, ending the watch on any doubt.
 */
#include "node_open_watch.h"

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace platform {

NodeOpenWatch::NodeOpenWatch() : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}

NodeOpenWatch::~NodeOpenWatch() {
  if (fd_ >= 0) ::close(fd_);
}

void NodeOpenWatch::Stop() {
  if (watch_ >= 0) ::inotify_rm_watch(fd_, watch_);
  watch_ = -1;
}

NodeOpenWatch::Reported NodeOpenWatch::Drain() {
  Reported reported = Reported::kNothing;
  alignas(inotify_event) char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fd_, buffer, sizeof buffer);
    // An open found by an earlier read in this loop is still returned; only kGone returns at once.
    if (n <= 0) return reported;  // nothing more (EAGAIN)
    for (ssize_t at = 0; at < n;) {
      inotify_event event;
      std::memcpy(&event, buffer + at, sizeof event);
      // Each event is followed by len bytes of name, so the next one starts sizeof event + len
      // further on.
      at += static_cast<ssize_t>(sizeof event + event.len);
      if ((event.mask & IN_Q_OVERFLOW) != 0) return Reported::kGone;
      if (event.wd != watch_) continue;  // an earlier node's
      if ((event.mask & (IN_IGNORED | IN_DELETE_SELF)) != 0) return Reported::kGone;
      if ((event.mask & IN_OPEN) != 0) reported = Reported::kOpened;
    }
  }
}

bool NodeOpenWatch::KnownFree(const std::string& path) {
  if (watch_ < 0) return false;
  struct stat node {};
  if (Drain() != Reported::kNothing || ::stat(path.c_str(), &node) != 0 || node.st_dev != device_ ||
      node.st_ino != inode_) {
    Stop();
    return false;
  }
  // A watch of kRelookMs or older answers false but is not stopped, so the next open goes back to
  // the look.
  return std::chrono::steady_clock::now() - started_ < std::chrono::milliseconds(kRelookMs);
}

void NodeOpenWatch::ForgetOwn() {
  if (watch_ < 0) return;
  // The opens reported now are the owner's; a node that went, or reports lost, end the watch.
  if (Drain() == Reported::kGone) Stop();
}

void NodeOpenWatch::StartAfterLook(const std::string& path) {
  Stop();
  if (fd_ < 0) return;
  // Whatever was reported for the node before is of no account now.
  Drain();
  struct stat node {};
  if (::stat(path.c_str(), &node) != 0) return;
  watch_ = ::inotify_add_watch(fd_, path.c_str(), IN_OPEN | IN_DELETE_SELF);
  if (watch_ < 0) return;
  device_ = node.st_dev;
  inode_ = node.st_ino;
  started_ = std::chrono::steady_clock::now();
}

}  // namespace platform

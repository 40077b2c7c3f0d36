/*
 * Opens a non-blocking inotify descriptor on /dev; any setup failure leaves it -1, and Drain then
 * reports false.
 */
#include "station/dev_watch.h"

#include <sys/inotify.h>
#include <unistd.h>

namespace cli {

DevWatch::DevWatch() : fd_(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK)) {
  if (fd_ < 0) return;
  const uint32_t nodes = IN_CREATE | IN_DELETE | IN_ATTRIB | IN_MOVED_FROM | IN_MOVED_TO;
  if (::inotify_add_watch(fd_, "/dev", nodes) < 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

DevWatch::~DevWatch() {
  if (fd_ >= 0) ::close(fd_);
}

bool DevWatch::Drain() const {
  if (fd_ < 0) return false;
  bool changed = false;
  // Reads repeat until the queue is empty and the non-blocking read fails, so Drain never waits.
  char buffer[4096];
  while (::read(fd_, buffer, sizeof buffer) > 0) changed = true;
  return changed;
}

}  // namespace cli

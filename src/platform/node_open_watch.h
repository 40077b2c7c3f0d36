#pragma once
// Whether another process may have opened a device node since a look through /proc found nobody
// there. That look reads every descriptor of every process (port_openers.h) and costs tens of
// milliseconds on a busy computer; the wait for a device reopens its port every few hundred
// milliseconds. So once a look has found the node free, the kernel reports every open of the node
// from then on (inotify); the owner's own opens and closes are read off right after it made them.
// Any other open, a node that changed or went, and a watch older than kRelookMs send the next
// open back to the look: an open that came at the very moment of the owner's own is missed for
// at most that long.

#include <sys/types.h>

#include <chrono>
#include <string>

namespace platform {

class NodeOpenWatch {
 public:
  NodeOpenWatch();
  ~NodeOpenWatch();
  NodeOpenWatch(const NodeOpenWatch&) = delete;
  NodeOpenWatch& operator=(const NodeOpenWatch&) = delete;

  // How long a watch stands in for the look at most, in milliseconds.
  static constexpr int kRelookMs = 2000;

  // True when the node at `path` is the one watched, watched for less than kRelookMs, and
  // nobody else has opened it since. False when unsure: no watch, another node (a device plugged
  // in again has a new one), a node that went, events lost, an open by someone else.
  bool KnownFree(const std::string& path);
  // A look has just found nobody else with `path`'s node open: watch it from now on.
  void StartAfterLook(const std::string& path);
  // The owner has just opened or closed the node: what the kernel reported so far is its own.
  void ForgetOwn();

 private:
  // What the kernel reported since the last call: nothing, an open of the node, or that the watch
  // is no longer good (the node went, reports were lost).
  enum class Reported { kNothing, kOpened, kGone };
  Reported Drain();
  void Stop();

  int fd_ = -1;
  int watch_ = -1;
  dev_t device_ = 0;
  ino_t inode_ = 0;
  std::chrono::steady_clock::time_point started_;
};

}  // namespace platform

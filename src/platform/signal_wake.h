#pragma once
// What a signal handler does to wake the thread that handles the signal: one byte written to a
// non-blocking descriptor that the thread waits on. A full pipe only drops the byte (the thread is
// woken already) and a descriptor already closed only fails.

#include <unistd.h>

#include <cerrno>

namespace platform {

// Writes one byte to `fd`, keeping errno as it was: the handler interrupts code that may be about
// to read errno, and write() sets it on failure. Async-signal-safe.
inline void WakeDescriptor(int fd) {
  const int saved = errno;
  const char byte = 1;
  [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
  errno = saved;
}

}  // namespace platform

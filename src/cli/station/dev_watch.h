#pragma once
// Tells when device nodes come or go under /dev: a USB serial port's node appearing or going,
// udev setting its owner. Listing the USB serial ports walks through sysfs (some tens of
// milliseconds); with this, --port auto lists them when something may have changed rather than
// over and over while it waits. Pseudo-terminals (/dev/pts) are left out: terminals open and
// close them all the time.

namespace cli {

class DevWatch {
 public:
  // Watches /dev; Fd() is -1 when the system does not allow it.
  DevWatch();
  ~DevWatch();
  DevWatch(const DevWatch&) = delete;
  DevWatch& operator=(const DevWatch&) = delete;

  // Readable once something has changed since the last Drain().
  int Fd() const { return fd_; }
  // Forgets the changes so far; true when there were any.
  bool Drain() const;

 private:
  int fd_ = -1;
};

}  // namespace cli

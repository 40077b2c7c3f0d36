#pragma once
// Whether a path names a serial line: a USB ACM or USB serial port, a built-in UART, or a
// pseudo-terminal (the simulated device). Nothing else is ever opened for writing as a port: the
// system console, a virtual console and /dev/tty are terminals but no line to a device; /dev/null,
// /dev/kmsg or /dev/mem, a regular file or a folder are no terminal at all.

#include <sys/stat.h>

#include <string>

namespace platform {

enum class PortNode {
  kMissing,     // nothing there (yet): a device being power-cycled comes back later
  kSerialLine,  // a serial line
  kNotSerial,   // something else: never to be opened as a port
};

struct PortNodeCheck {
  PortNode kind = PortNode::kMissing;
  // For kNotSerial: what it is instead, in the user's words (Russian, UTF-8): "это системная
  // консоль".
  std::string reason;
};

// Judges the file `info` describes (stat or fstat) by its type and device numbers, and a character
// device by the class sysfs files it in (/sys/dev/char under `sysRoot`): only the tty class, and
// there no UART whose hardware is absent. Without sysfs a character device outside the known
// consoles and memory devices is taken, and the open's own check decides.
PortNodeCheck CheckPortNode(const struct stat& info, const std::string& sysRoot = "/sys");

// The same for the file at `path`, a symbolic link followed; kMissing when nothing is there.
// Nothing is opened.
PortNodeCheck CheckPortPath(const std::string& path, const std::string& sysRoot = "/sys");

// "PATH — не последовательный порт (REASON)." for a path CheckPortPath found kNotSerial.
std::string NotSerialPortText(const std::string& path, const std::string& reason);

}  // namespace platform

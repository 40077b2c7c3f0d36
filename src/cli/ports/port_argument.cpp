#include "ports/port_argument.h"

#include <QString>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "file_io.h"

namespace cli {
namespace {

constexpr char kPortUsage[] =
    "--port takes a port number 1..32 (or COM1..COM32), a device path such as /dev/ttyACM0, or "
    "auto";

// Both names lead to one file (through links), compared by the bytes of the names.

bool SameFile(const std::string& a, const std::string& b) {
  if (a == b) return true;
  char ca[PATH_MAX];
  char cb[PATH_MAX];
  return ::realpath(a.c_str(), ca) && ::realpath(b.c_str(), cb) && std::strcmp(ca, cb) == 0;
}

}  // namespace

PortArgument ParsePortArgument(const std::string& text) {
  const QString value = QString::fromStdString(text).trimmed();
  if (value.isEmpty()) throw UsageError(kPortUsage);
  if (value == QStringLiteral("auto")) return {0, {}, true};
  QString digits = value;
  if (value.startsWith(QStringLiteral("COM"), Qt::CaseInsensitive)) digits = value.mid(3);
  bool isNumber = false;
  const int number = digits.toInt(&isNumber, 10);
  if (isNumber && !digits.startsWith('+') && !digits.startsWith('-')) {
    if (number < platform::kFirstPort || number > platform::kLastPort) {
      throw UsageError("port number " + digits.toStdString() + " is outside 1..32; " + kPortUsage);
    }
    return {number, {}, false};
  }
  if (value.contains('/')) {
    // The path's own bytes, a name that is not UTF-8 included.
    const size_t first = text.find_first_not_of(" \t\r\n");
    const size_t last = text.find_last_not_of(" \t\r\n");
    return {0, platform::AbsolutePath(text.substr(first, last - first + 1)), false};
  }
  if (value.startsWith(QStringLiteral("tty"))) return {0, "/dev/" + value.toStdString(), false};
  throw UsageError("unknown port \"" + text + "\"; " + kPortUsage);
}

ResolvedPort ResolvePort(const PortArgument& argument, platform::PortTable& table) {
  if (argument.number != 0) return {argument.number, table.PathOf(argument.number), false};
  for (int n = platform::kFirstPort; n <= platform::kLastPort; ++n) {
    if (SameFile(table.PathOf(n), argument.path)) {
      // The user's name is kept: a /dev/serial/by-id link follows the device when it comes back
      // under another /dev/ttyACM number.
      table.Bind(n, argument.path);
      return {n, argument.path, false};
    }
  }
  int free = platform::kLastPort;
  for (int n = platform::kLastPort; n >= platform::kFirstPort; --n) {
    if (!platform::FileExists(table.PathOf(n))) {
      free = n;
      break;
    }
  }
  table.Bind(free, argument.path);
  return {free, argument.path, true};
}

}  // namespace cli

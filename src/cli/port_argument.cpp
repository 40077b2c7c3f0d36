/*
 * Turns the --port text into a port number, a device path or auto, then places a path in the
 * numbered port table. ParsePortArgument runs first and only reads; ResolvePort changes the table.
 * A path already bound to a slot, directly or through links, keeps that slot. Any other path takes
 * the highest-numbered slot whose bound path does not exist.
 */
#include "port_argument.h"

#include <QDir>
#include <QFileInfo>
#include <QString>

namespace cli {
namespace {

constexpr char kPortUsage[] =
    "--port takes a port number 1..32 (or COM1..COM32), a device path such as /dev/ttyACM0, or "
    "auto";

// Canonical paths are empty for files that do not exist, so two different names of missing files
// never count as one.
bool SameFile(const std::string& a, const std::string& b) {
  if (a == b) return true;
  const QString ca = QFileInfo(QString::fromStdString(a)).canonicalFilePath();
  return !ca.isEmpty() && ca == QFileInfo(QString::fromStdString(b)).canonicalFilePath();
}

}  // namespace

PortArgument ParsePortArgument(const std::string& text) {
  const QString value = QString::fromStdString(text).trimmed();
  if (value.isEmpty()) throw UsageError(kPortUsage);
  if (value == QStringLiteral("auto")) return {0, {}, true};
  QString digits = value;
  // "COM7", "com7" and "7" all leave "7".
  if (value.startsWith(QStringLiteral("COM"), Qt::CaseInsensitive)) digits = value.mid(3);
  bool isNumber = false;
  const int number = digits.toInt(&isNumber, 10);
  // A sign is refused here: "+3" would otherwise read as port 3.
  if (isNumber && !digits.startsWith('+') && !digits.startsWith('-')) {
    if (number < platform::kFirstPort || number > platform::kLastPort) {
      throw UsageError("port number " + digits.toStdString() + " is outside 1..32; " + kPortUsage);
    }
    return {number, {}, false};
  }
  if (value.contains('/')) {
    // A relative path becomes absolute against the current folder, with "." and ".." removed;
    // links are not followed here.
    return {0, QDir::cleanPath(QFileInfo(value).absoluteFilePath()).toStdString(), false};
  }
  // "ttyUSB0" becomes "/dev/ttyUSB0".
  if (value.startsWith(QStringLiteral("tty"))) return {0, "/dev/" + value.toStdString(), false};
  throw UsageError("unknown port \"" + text + "\"; " + kPortUsage);
}

ResolvedPort ResolvePort(const PortArgument& argument, platform::PortTable& table) {
  if (argument.number != 0) return {argument.number, table.PathOf(argument.number), false};
  for (int n = platform::kFirstPort; n <= platform::kLastPort; ++n) {
    // Links are compared through their targets, so a by-id name finds the slot of the /dev/ttyACM
    // path it points to.
    if (SameFile(table.PathOf(n), argument.path)) {
      // The user's name is kept: a /dev/serial/by-id link follows the device when it comes back
      // under another /dev/ttyACM number.
      table.Bind(n, argument.path);
      return {n, argument.path, false};
    }
  }
  // When every slot's bound path exists, slot 32 is bound anew.
  int free = platform::kLastPort;
  for (int n = platform::kLastPort; n >= platform::kFirstPort; --n) {
    if (!QFileInfo::exists(QString::fromStdString(table.PathOf(n)))) {
      free = n;
      break;
    }
  }
  // Example: paths bound to 30..32 exist and 29's does not, so the path takes 29; true says the
  // binding is new.
  table.Bind(free, argument.path);
  return {free, argument.path, true};
}

}  // namespace cli

#include "serial_port_node.h"

#include <sys/sysmacros.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace platform {
namespace {

// Unix98 pseudo-terminal slaves (/dev/pts/N) have the major numbers 136 to 143; sysfs does not
// list them.
constexpr unsigned kPtySlaveMajorFirst = 136;
constexpr unsigned kPtySlaveMajorLast = 143;
// The memory devices: /dev/mem, /dev/null, /dev/zero, /dev/full, /dev/random, /dev/kmsg, ...
constexpr unsigned kMemoryMajor = 1;
// Virtual consoles are major 4, minors 0 to 63 (the UARTs /dev/ttyS* follow from 64); major 5 is
// /dev/tty (0), /dev/console (1) and /dev/ptmx (2).
constexpr unsigned kConsoleMajor = 4;
constexpr unsigned kFirstUartMinor = 64;
constexpr unsigned kTtyAuxMajor = 5;
constexpr unsigned kTtyMinor = 0;
constexpr unsigned kConsoleMinor = 1;
constexpr unsigned kPtmxMinor = 2;

PortNodeCheck NotSerial(const char* reason) {
  return {PortNode::kNotSerial, reason};
}

}  // namespace

PortNodeCheck CheckPortNode(const struct stat& info, const std::string& sysRoot) {
  const mode_t mode = info.st_mode;
  if (S_ISREG(mode)) return NotSerial("это обычный файл");
  if (S_ISDIR(mode)) return NotSerial("это папка");
  if (S_ISFIFO(mode)) return NotSerial("это именованный канал (FIFO)");
  if (S_ISSOCK(mode)) return NotSerial("это сокет");
  if (S_ISBLK(mode)) return NotSerial("это блочное устройство (диск)");
  if (!S_ISCHR(mode)) return NotSerial("это не устройство");

  const unsigned maj = major(info.st_rdev);
  const unsigned min = minor(info.st_rdev);
  if (maj >= kPtySlaveMajorFirst && maj <= kPtySlaveMajorLast) return {PortNode::kSerialLine, {}};
  if (maj == kTtyAuxMajor && min == kConsoleMinor) return NotSerial("это системная консоль");
  if (maj == kTtyAuxMajor && min == kTtyMinor) return NotSerial("это управляющий терминал");
  if (maj == kTtyAuxMajor && min == kPtmxMinor) {
    return NotSerial("это мультиплексор псевдотерминалов");
  }
  if (maj == kConsoleMajor && min < kFirstUartMinor) return NotSerial("это виртуальная консоль");
  if (maj == kMemoryMajor) return NotSerial("это устройство, а не терминал");

  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path classes = fs::path(sysRoot) / "dev" / "char";
  if (!fs::is_directory(classes, ec)) return {PortNode::kSerialLine, {}};
  const fs::path node = classes / (std::to_string(maj) + ":" + std::to_string(min));
  const fs::path subsystem = fs::canonical(node / "subsystem", ec);
  if (ec || subsystem.filename() != "tty") return NotSerial("это устройство, а не терминал");
  if (maj == kTtyAuxMajor) return NotSerial("это терминал, а не линия к устройству");
  // The serial core reports the type of a UART whose hardware is absent as 0, "unknown".
  std::ifstream type(node / "type");
  int uartType = -1;
  if (type >> uartType && uartType == 0) return NotSerial("у этого порта UART нет оборудования");
  return {PortNode::kSerialLine, {}};
}

PortNodeCheck CheckPortPath(const std::string& path, const std::string& sysRoot) {
  struct stat info {};
  if (path.empty()) return {PortNode::kMissing, {}};
  if (::stat(path.c_str(), &info) != 0) {
    // A name no file can ever have is not waited for.
    if (errno == ENAMETOOLONG) return NotSerial("слишком длинное имя");
    if (errno == ELOOP) return NotSerial("символические ссылки ведут по кругу");
    return {PortNode::kMissing, {}};
  }
  return CheckPortNode(info, sysRoot);
}

std::string NotSerialPortText(const std::string& path, const std::string& reason) {
  return path + " — не последовательный порт (" + reason + ").";
}

}  // namespace platform

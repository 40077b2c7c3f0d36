/*
 * Maps port numbers 1 to 32 to device paths. A binding from the ini file or from Bind overrides
 * that number's default. A number whose ini binding was refused keeps an empty path and a mark in
 * refused_ until Bind replaces it. LoadBindings reads the Ports section line by line, takes the
 * first line for each number and returns a warning for each line it does not take.
 */
#include "port_table.h"

#include <cctype>

#include "IniFls.h"

namespace platform {
namespace {

// The port number a key of the "Ports" section names: "COM1" to "COM32", letter case free; 0 for
// any other key.
int PortNumberOfKey(const std::string& key) {
  // Four or five characters: "COM" and one or two digits.
  if (key.size() < 4 || key.size() > 5) return 0;
  for (size_t i = 0; i < 3; ++i) {
    if (std::toupper(static_cast<unsigned char>(key[i])) != "COM"[i]) return 0;
  }
  int n = 0;
  for (size_t i = 3; i < key.size(); ++i) {
    if (key[i] < '0' || key[i] > '9') return 0;
    n = n * 10 + (key[i] - '0');
  }
  // "COM01" is no key the program writes or reads.
  if (key[3] == '0') return 0;
  // "com7" gives 7, and "COM33" reads as 33, falls outside the range and gives 0.
  return n >= kFirstPort && n <= kLastPort ? n : 0;
}

}  // namespace

std::string DefaultPortPath(int n) {
  // Port 3 is /dev/ttyACM2, port 9 /dev/ttyUSB0, port 17 /dev/ttyS0.
  if (n >= 1 && n <= 8) return "/dev/ttyACM" + std::to_string(n - 1);
  if (n >= 9 && n <= 16) return "/dev/ttyUSB" + std::to_string(n - 9);
  if (n >= 17 && n <= 32) return "/dev/ttyS" + std::to_string(n - 17);
  return {};
}

std::string PortName(int n) {
  return "COM" + std::to_string(n);
}

std::string PortLabel(int n, const std::string& path) {
  return PortName(n) + " (" + path + ")";
}

std::string PortTable::PathOf(int n) const {
  if (n < kFirstPort || n > kLastPort) return {};
  const auto it = bindings_.find(n);
  // A refused number has an empty binding, so it gets the empty path and never its default.
  return it != bindings_.end() ? it->second : DefaultPortPath(n);
}

void PortTable::Bind(int n, const std::string& path) {
  if (n < kFirstPort || n > kLastPort) return;
  bindings_[n] = path;
  refused_.erase(n);
}

bool PortTable::Refused(int n) const {
  return refused_.count(n) != 0;
}

std::vector<std::string> PortTable::LoadBindings(const TMIniFile& ini) {
  std::vector<std::string> warnings;
  std::map<int, int> lineOf;  // the line that binds each number
  for (const IniEntry& entry : ini.ReadSection("Ports")) {
    const std::string where =
        "Файл " + ini.FileName() + ", строка " + std::to_string(entry.line) + ": ";
    const int n = PortNumberOfKey(entry.key);
    if (n == 0) {
      warnings.push_back(where +
                         "ключ в разделе [Ports] не номер порта COM1…COM32 — строка не "
                         "принята.");
      continue;
    }
    const std::string port = PortName(n);
    if (const auto first = lineOf.find(n); first != lineOf.end()) {
      warnings.push_back(where + "вторая привязка " + port + " не принята, действует строка " +
                         std::to_string(first->second) + ".");
      continue;
    }
    // Recorded before the path is checked, so a refused first binding still blocks later lines for
    // the same number.
    lineOf[n] = entry.line;
    // Only a plain absolute path is taken: the value names a device, never a command or option.
    const char* reason = entry.value.empty()          ? "путь пуст"
                         : entry.value.front() != '/' ? "путь не абсолютный"
                         : entry.value.size() > kLongestPortPath ? "путь длиннее 4095 байт"
                                                                 : nullptr;
    if (reason) {
      // Bind clears the refused mark, so the mark is set only after it.
      Bind(n, "");
      refused_.insert(n);
      warnings.push_back(where + "привязка " + port + " не принята (" + reason + "), порт " + port +
                         " не используется.");
      continue;
    }
    Bind(n, entry.value);
  }
  return warnings;
}

}  // namespace platform

// The ini store: the fuzzer's bytes are the whole file. Reads every section and key the program
// uses (sections, strings, integers, flags, the window's placement, the port bindings), the
// section and key names that the file itself holds, and the integer parser on every value. Then
// writes a value and checks that it reads back unchanged, and that keys of another section did
// not change.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "IniFls.h"
#include "require.h"
#include "temp_folder.h"

namespace {

class Form : public platform::WindowPlacement {
 public:
  int State() const override { return state; }
  void SetState(int v) override { state = v; }
  int Left() const override { return left; }
  int Top() const override { return top; }
  int Width() const override { return width; }
  int Height() const override { return height; }
  void SetLeft(int v) override { left = v; }
  void SetTop(int v) override { top = v; }
  void SetWidth(int v) override { width = v; }
  void SetHeight(int v) override { height = v; }
  bool Resizable() const override { return true; }

  int state = 0, left = 10, top = 20, width = 300, height = 200;
};

// The names in "[Name]" lines and before '=' in the others, as the file spells them.
void NamesIn(const std::string& text, std::vector<std::string>& sections,
             std::vector<std::string>& keys) {
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    const size_t open = line.find('['), close = line.rfind(']');
    if (open != std::string::npos && close != std::string::npos && open < close) {
      sections.push_back(line.substr(open + 1, close - open - 1));
    }
    const size_t eq = line.find('=');
    if (eq != std::string::npos) keys.push_back(line.substr(0, eq));
    start = end + 1;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const TempFolder folder;
  const std::string path = folder.Path() + "/pic32boot.ini";
  const std::string text(reinterpret_cast<const char*>(data), size);
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    Require(static_cast<bool>(out));
  }
  platform::TMIniFile ini(path);

  ini.ReadInteger("RS232", "Port", 1);
  ini.ReadBool("Common", "Auto", false);
  Form form;
  ini.ReadWindowPlacement("MainWindow", form);
  Require(form.state >= 0 && form.state <= 2);
  if (form.state != 2)
    Require(form.left >= 0 && form.top >= 0 && form.width >= 0 && form.height >= 0);
  for (int n = 1; n <= 32; ++n) ini.ReadString("Ports", "COM" + std::to_string(n), "");

  std::vector<std::string> sections, keys;
  NamesIn(text, sections, keys);
  if (sections.empty()) sections.push_back("");
  for (size_t s = 0; s < sections.size() && s < 4; ++s) {
    for (size_t k = 0; k < keys.size() && k < 4; ++k) {
      if (const auto value = ini.ReadValue(sections[s], keys[k])) {
        const auto number = platform::ParseIniInteger(*value);
        if (number) Require(ini.ReadInteger(sections[s], keys[k], 0) == *number);
      }
    }
  }

  // A write reads back, and leaves the other section's key as it was.
  const std::string before = ini.ReadString("RS232", "Port", "none");
  ini.WriteString("Common", "Auto", "0x1F");
  Require(ini.ReadString("Common", "Auto", "") == "0x1F");
  Require(ini.ReadInteger("Common", "Auto", 0) == 31);
  Require(ini.ReadString("RS232", "Port", "none") == before);
  ini.WriteWindowPlacement("MainWindow", form);
  Form again;
  again.state = 1;
  ini.ReadWindowPlacement("MainWindow", again);
  Require(again.state == form.state);
  if (form.state != 2) {
    Require(again.left == form.left && again.top == form.top && again.width == form.width &&
            again.height == form.height);
  }
  return 0;
}

// pic32boot-cli inspect and diff on arbitrary files: the fuzzer's bytes make a settings file A
// (its first two bytes give A's length), a settings file B (the rest) and a firmware file (A
// again). Each command runs through the command line as a user would start it, in text and in
// JSON; it must end with status 0 or 3 (a file refused), never otherwise.

#include <QCoreApplication>
#include <cstdio>
#include <string>
#include <vector>

#include "command_line.h"
#include "require.h"
#include "temp_folder.h"
#include "usb_serial.h"

namespace {

int Run(const std::vector<std::string>& args, std::FILE* sink) {
  static const platform::NoUsbSerialLookup noUsb;
  std::vector<const char*> argv{"pic32boot-cli"};
  for (const std::string& a : args) argv.push_back(a.c_str());
  return cli::RunCommandLine(static_cast<int>(argv.size()), argv.data(),
                             cli::CliEnvironment{sink, sink, &noUsb});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static int argc = 1;
  static char name[] = "pic32boot-cli";
  static char* argv[] = {name, nullptr};
  static const QCoreApplication application(argc, argv);
  static const TempFolder folder;
  static std::FILE* const sink = std::fopen("/dev/null", "w");
  Require(sink != nullptr);

  const size_t split = size < 2 ? 0 : std::min<size_t>(size - 2, data[0] | data[1] << 8);
  const uint8_t* a = data + std::min<size_t>(size, 2);
  const std::string fileA = folder.Write("a.brev", a, split);
  const std::string fileB =
      folder.Write("b.brev", a + split, size - std::min<size_t>(size, 2) - split);
  const std::string rom = folder.Write("a.rom", a, split);

  const std::vector<std::vector<std::string>> runs = {
      {"inspect", fileA},           {"inspect", rom},           {"diff", fileA, fileB},
      {"--json", "inspect", fileB}, {"--json", "inspect", rom}, {"--json", "diff", fileB, fileA},
  };
  for (const std::vector<std::string>& args : runs) {
    const int status = Run(args, sink);
    Require(status == 0 || status == 3);
  }
  return 0;
}

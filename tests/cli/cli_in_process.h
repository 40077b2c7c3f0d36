#pragma once
// pic32boot-cli run in the test's own process, with a USB lookup of the test's own and its output
// captured.

#include <QStringList>
#include <string>
#include <vector>

#include "captured.h"
#include "command_line.h"
#include "temp_dir.h"

struct CliRun {
  int status;
  std::string out;
  std::string err;
};

// A run that names no --trace-dir writes its trace file of a failure into a folder of its own,
// removed afterwards: else it would go beside the test program, the program's own folder.
inline CliRun RunCli(const QStringList& args, const platform::UsbSerialLookup& usb) {
  const TempDir traces;
  std::vector<QByteArray> storage{"pic32boot-cli"};
  if (!args.contains("--trace-dir"))
    storage.insert(storage.end(), {"--trace-dir", traces.QtPath().toUtf8()});
  for (const QString& a : args) storage.push_back(a.toUtf8());
  std::vector<const char*> argv;
  for (const QByteArray& a : storage) argv.push_back(a.constData());
  Captured out;
  Captured err;
  const int status = cli::RunCommandLine(static_cast<int>(argv.size()), argv.data(),
                                         cli::CliEnvironment{out.File(), err.File(), &usb});
  return {status, out.Text(), err.Text()};
}

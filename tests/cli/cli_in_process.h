#pragma once
// pic32boot-cli run in the test's own process, with a USB lookup of the test's own and its output
// captured.

#include <QStringList>
#include <string>
#include <vector>

#include "captured.h"
#include "command_line.h"

struct CliRun {
  int status;
  std::string out;
  std::string err;
};

inline CliRun RunCli(const QStringList& args, const platform::UsbSerialLookup& usb) {
  std::vector<QByteArray> storage{"pic32boot-cli"};
  for (const QString& a : args) storage.push_back(a.toUtf8());
  std::vector<const char*> argv;
  for (const QByteArray& a : storage) argv.push_back(a.constData());
  Captured out;
  Captured err;
  const int status = cli::RunCommandLine(static_cast<int>(argv.size()), argv.data(),
                                         cli::CliEnvironment{out.File(), err.File(), &usb});
  return {status, out.Text(), err.Text()};
}

// pic32boot-cli: the bootloader steps of pic32boot from a terminal.

#include <QCoreApplication>

#include "command_line.h"

int main(int argc, char* argv[]) {
  // Qt Core for the serial port and the program's folders; no event loop runs.
  const QCoreApplication application(argc, argv);
  return cli::RunCommandLine(argc, argv);
}

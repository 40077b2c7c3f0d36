// pic32boot-cli: the bootloader steps of pic32boot from a terminal.

#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <cerrno>

#include "command_line.h"

namespace {

// A program started with standard input, output or error closed would hand those numbers to the
// next files it opens (the port, a backup), and its results would be written into them. Each one
// closed is opened on /dev/null first: standard output read-only, so that writing the results
// fails and is reported (RunCommandLine) instead of vanishing.
void KeepStandardDescriptors() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    const int flags = fd == STDERR_FILENO ? O_WRONLY : O_RDONLY;
    const int opened = ::open("/dev/null", flags | O_NOCTTY);
    if (opened >= 0 && opened != fd) {
      ::dup2(opened, fd);
      ::close(opened);
    }
  }
}

}  // namespace

int main(int argc, char* argv[]) {
  KeepStandardDescriptors();
  // Qt Core for the serial port and the program's folders; no event loop runs.
  const QCoreApplication application(argc, argv);
  return cli::RunCommandLine(argc, argv);
}

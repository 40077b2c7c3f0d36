// Measures how much processor time the link spends while it waits out a reply that never comes:
// processor seconds over wall seconds for one 1000 ms first-byte wait on a real pseudo-terminal
// through QSerialPort. A wait that spins shows a figure near 1.0; one that sleeps in the port
// shows a figure near 0. The same is measured with the port closed, as it is while a step waits
// for a device that is being power-cycled.
//
// Usage: bench_reply_wait_cpu [repetitions]

#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

#include <QCoreApplication>
#include <chrono>
#include <cstdio>
#include <string>

#include "DL_RS232.h"
#include "link_error.h"
#include "qt_platform.h"
#include "qt_serial_handle.h"
#include "scripted_ui.h"

namespace {

double ProcessorSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int repetitions = argc > 1 ? std::atoi(argv[1]) : 3;

  // A silent "device": the master side of a pseudo-terminal that never answers.
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
    std::perror("pseudo-terminal");
    return 1;
  }
  const std::string slave = ptsname(master);

  platform::QtSerialHandle serial;
  platform::SteadyClock clock;
  platform::QtMessageLoop messages;
  platform::SystemPriority priority;
  platform::ScriptedUi ui;  // nobody to ask: every question is answered No
  platform::PortTable ports;
  ports.Bind(1, slave);
  dl::TDL_RS link(dl::LinkPlatform{serial, clock, messages, priority, ports, ui});
  link.OpenPort(1);
  if (!link.PortOpen) {
    std::fprintf(stderr, "cannot open %s\n", slave.c_str());
    return 1;
  }
  link.SetBaudRate(19200);
  link.ReplyTimeout = 1000;

  for (const bool open : {true, false}) {
    if (!open) link.SetActive(false);
    std::printf("reply wait on %s (%s), ReplyTimeout %u ms, line mode 0, one attempt each\n",
                slave.c_str(), open ? "open, silent" : "port closed", unsigned(link.ReplyTimeout));
    double totalCpu = 0, totalWall = 0;
    for (int i = 0; i < repetitions; ++i) {
      link.BeginRequest(252, 1);
      const double cpu0 = ProcessorSeconds();
      const auto wall0 = std::chrono::steady_clock::now();
      try {
        link.TransactOnce();
      } catch (const dl::LinkError&) {
      }
      const double wall =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
      const double cpu = ProcessorSeconds() - cpu0;
      totalCpu += cpu;
      totalWall += wall;
      std::printf("run %d: wall %.3f s, processor %.4f s, ratio %.4f\n", i + 1, wall, cpu,
                  cpu / wall);
    }
    std::printf("total: wall %.3f s, processor %.4f s, processor/wall %.4f\n", totalWall, totalCpu,
                totalCpu / totalWall);
  }
  close(master);
  return 0;
}

// The window's step 2 for bench_service: the main window made offscreen with a scripted user (who
// picks the firmware file and takes the closing message), its port bound to the simulator's pty,
// and one click on «Загрузить прошивку». Prints "step WALL CPU": the seconds of wall and processor
// time from the click to the step's end. Exit status 0 when the upload ended with its message of
// success.
//
// Usage: bench_window_upload PTY FILE.rom WORKDIR   (with QT_QPA_PLATFORM=offscreen)

#include <sys/resource.h>

#include <QApplication>
#include <QDir>
#include <chrono>
#include <cstdio>
#include <string>

#include "Main32.h"
#include "file_io.h"
#include "priority.h"
#include "qt_platform.h"
#include "qt_serial_handle.h"
#include "scripted_ui.h"

namespace {

double ProcessorSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: bench_window_upload PTY FILE.rom WORKDIR\n");
    return 2;
  }
  const std::string pty = argv[1];
  const std::string rom = argv[2];
  const QString work = QString::fromLocal8Bit(argv[3]);
  QApplication application(argc, argv);

  // The program's folder, with the ini file that binds port 1 to the pty.
  const QString appDir = work + "/app";
  if (!QDir().mkpath(appDir) ||
      !platform::WriteFileWhole((appDir + "/pic32boot.ini").toStdString(),
                                "[Ports]\r\nCOM1=" + pty + "\r\n[RS232]\r\nPort=1\r\n")) {
    std::fprintf(stderr, "cannot write the ini file in %s\n", appDir.toLocal8Bit().constData());
    return 1;
  }

  platform::ScriptedUi ui;
  platform::QtSerialHandle serial;
  platform::SteadyClock clock;
  platform::QtMessageLoop messages;
  platform::SystemPriority priority;
  app::AppContext context{
      serial,   clock,
      messages, priority,
      ui,       {(appDir + "/pic32boot").toStdString(), (work + "/user").toStdString(), true}};
  bool done = false;
  {
    app::TMainForm form(context);
    form.show();
    QApplication::processEvents();
    ui.fileChoices.push_back(rom);

    const double cpu0 = ProcessorSeconds();
    const auto wall0 = std::chrono::steady_clock::now();
    form.bLoadProgClick();
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
    const double cpu = ProcessorSeconds() - cpu0;
    std::printf("step %.6f %.6f\n", wall, cpu);

    const std::string success = "info: Загрузка окончена.";
    done = !ui.shown.empty() && ui.shown.back().compare(0, success.size(), success) == 0;
    for (const std::string& text : ui.shown) std::fprintf(stderr, "%s\n", text.c_str());
    form.close();
  }
  return done ? 0 : 1;
}

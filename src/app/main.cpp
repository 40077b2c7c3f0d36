// pic32boot: the desktop tool. One window with the three numbered steps; one running copy per
// program file name.

#include <QApplication>
#include <QPointer>
#include <QStandardPaths>
#include <cstdio>
#include <cstring>
#include <memory>

#include "Main32.h"
#include "held_messages.h"
#include "pic32boot_version.h"
#include "qt_platform.h"
#include "qt_serial_handle.h"
#include "qt_translations.h"
#include "qt_usb_serial.h"
#include "qt_user_interface.h"
#include "term_signal.h"

int main(int argc, char* argv[]) {
  // Answered before Qt starts, so that it needs no display.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("pic32boot %s\n", PIC32BOOT_VERSION);
      return 0;
    }
  }
  auto heldMessages = std::make_unique<app::HeldMessages>();
  // Qt looks into the runtime folder while QApplication starts and warns when XDG_RUNTIME_DIR is
  // unset; a private folder of this user's, named in the variable beforehand, keeps that quiet.
  platform::ProvideRuntimeFolder();
  QApplication application(argc, argv);
  // SIGTERM and SIGINT close the main window once the event loop runs, as the user would.
  QPointer<QWidget> mainWindow;
  const app::TermSignalHandler termSignal([&mainWindow] {
    if (mainWindow) mainWindow->close();
  });
  const std::string programFile = QCoreApplication::applicationFilePath().toStdString();

  // A second copy ends at once, without a word and without saving anything.
  const platform::SingleInstance instance(programFile);
  if (!instance.IsFirst()) {
    heldMessages->Drop();
    return 0;
  }
  heldMessages.reset();
  // Before any window is made, so that the file dialogs are made with Qt's Russian texts.
  app::InstallQtTranslations(application);

  app::QtUserInterface ui;
  platform::QtSerialHandle serial;
  platform::SteadyClock clock;
  platform::QtMessageLoop messages;
  platform::SystemPriority priority;
  // Owns the link object: it is destroyed, and the port closed, after the window has gone.
  app::AppContext context{
      serial,
      clock,
      messages,
      priority,
      ui,
      {programFile,
       QStandardPaths::writableLocation(QStandardPaths::AppDataLocation).toStdString()}};

  const platform::QtUsbSerialLookup usb;
  context.usb = &usb;

  app::TMainForm form(context);
  ui.SetMainWindow(&form);
  ui.SetFileDialogs(form.OpenDialog1, form.OpenDialog2);
  mainWindow = &form;
  form.show();
  return QApplication::exec();
}

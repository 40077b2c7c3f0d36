#include "program_place.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "program_install.h"

namespace cli {
namespace {

// The window's program name: its ini file and its per-user folder are named after it.
constexpr char kWindowProgramName[] = "pic32boot";

}  // namespace

ProgramPlace CurrentProgramPlace() {
  // The per-user folder is named after the application; the window's name gives the window's.
  const QString ownName = QCoreApplication::applicationName();
  QCoreApplication::setApplicationName(QString::fromLatin1(kWindowProgramName));
  ProgramPlace place{
      QCoreApplication::applicationDirPath().toStdString(),
      QStandardPaths::writableLocation(QStandardPaths::AppDataLocation).toStdString()};
  place.installed = platform::IsInstalledCopy(place.programDir);
  QCoreApplication::setApplicationName(ownName);
  return place;
}

std::string SettingsFolder(const ProgramPlace& place) {
  return platform::FilesFolder(place.programDir, place.userDataDir, place.installed,
                               QFileInfo(QString::fromStdString(place.programDir)).isWritable());
}

std::string WindowIniPath(const ProgramPlace& place) {
  return QDir(QString::fromStdString(SettingsFolder(place)))
      .filePath(QString::fromLatin1(kWindowProgramName) + QStringLiteral(".ini"))
      .toStdString();
}

}  // namespace cli

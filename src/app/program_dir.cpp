/*
 * Works out where the program's files live from a ProgramPlace, whose optional fields, when set,
 * replace what would otherwise be probed on disk: whether the copy is installed and whether its
 * folder can be written. GoToProgramDir fixes the numeric locale, asks platform::FilesFolder for
 * the folder, creates it if needed, makes it current and derives the ini path. ForeignFolderNote
 * uses the same probes to explain why a portable copy's files are kept elsewhere.
 */
#include "program_dir.h"

#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <clocale>

#include "IniFls.h"
#include "program_install.h"

namespace app {

std::string ProgramFolder(const ProgramPlace& place) {
  return QFileInfo(QString::fromStdString(place.programFile)).absolutePath().toStdString();
}

std::optional<std::string> ForeignFolderNote(const ProgramPlace& place) {
  const std::string programDir = ProgramFolder(place);
  const bool installed = place.installed.value_or(platform::IsInstalledCopy(programDir));
  const bool writable = place.programDirWritable.value_or(::access(programDir.c_str(), W_OK) == 0);
  // Only a portable copy whose folder is writable gets a note; the platform then decides, for the
  // effective user, whether the folder counts as foreign.
  if (installed || !writable) return std::nullopt;
  const std::optional<std::string> reason = platform::ForeignProgramFolder(programDir, ::geteuid());
  if (!reason) return std::nullopt;
  return platform::ForeignProgramFolderNote(*reason, place.userDataDir);
}

std::string GoToProgramDir(const ProgramPlace& place) {
  // Both the C library and Qt are set, so numbers parsed or formatted through either use "."
  // whatever the user's locale.
  std::setlocale(LC_NUMERIC, "C");
  QLocale::setDefault(QLocale::c());

  const QFileInfo program(QString::fromStdString(place.programFile));
  const QString programDir = program.absolutePath();
  const bool installed =
      place.installed.value_or(platform::IsInstalledCopy(programDir.toStdString()));
  const bool writable = place.programDirWritable.value_or(QFileInfo(programDir).isWritable());
  const QString folder = QString::fromStdString(
      platform::FilesFolder(programDir.toStdString(), place.userDataDir, installed, writable));
  if (folder.isEmpty()) throw platform::IoError("No folder for the settings file");
  // The program folder already exists, so only another folder needs creating.
  if (folder != programDir && !QDir().mkpath(folder)) {
    throw platform::IoError("Unable to create " + folder.toStdString());
  }
  if (!QDir::setCurrent(folder)) {
    throw platform::IoError("Unable to change to " + folder.toStdString());
  }
  // completeBaseName drops only the last suffix: "/opt/x/boot.run" gives "boot.ini", joined to the
  // chosen folder.
  return QDir(folder).filePath(program.completeBaseName() + QStringLiteral(".ini")).toStdString();
}

}  // namespace app

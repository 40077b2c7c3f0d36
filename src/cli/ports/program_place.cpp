/*
 * Fills ProgramPlace for the running program and derives the settings folder and the window's ini
 * path from it. Write access to the program folder is checked again on each call, so results
 * follow the folder's current state.
 */
#include "ports/program_place.h"

#include <unistd.h>

#include <QCoreApplication>

#include "program_install.h"
#include "service_record.h"

namespace cli {

ProgramPlace CurrentProgramPlace() {
  // The per-user folder is named after the window, whose files the command line shares.
  ProgramPlace place;
  place.programDir = QCoreApplication::applicationDirPath().toStdString();
  place.userDataDir = platform::UserDataFolder(platform::kWindowProgramName);
  place.installed = platform::IsInstalledCopy(place.programDir);
  // A foreign folder is only looked for when a portable copy could write its own folder. Otherwise
  // it stays empty.
  if (!place.installed && ::access(place.programDir.c_str(), W_OK) == 0) {
    place.foreignFolder =
        platform::ForeignProgramFolder(place.programDir, ::geteuid()).value_or(std::string());
  }
  return place;
}

std::string SettingsFolder(const ProgramPlace& place) {
  return platform::FilesFolder(place.programDir, place.userDataDir, place.installed,
                               ::access(place.programDir.c_str(), W_OK) == 0);
}

std::string WindowIniPath(const ProgramPlace& place) {
  const std::string folder = SettingsFolder(place);
  // An empty path here makes ReadPortMap treat the ini file as absent.
  if (folder.empty()) return {};
  return folder + "/" + platform::kWindowProgramName + ".ini";
}

}  // namespace cli

#pragma once
// Where the window keeps its ini file and its settings backups, so that the command line reads
// the same port bindings and puts backups in the same folder: the program's folder when it can be
// written (a portable copy, the build tree), else the per-user data folder
// (~/.local/share/pic32boot).

#include <string>

namespace cli {

struct ProgramPlace {
  std::string programDir;   // the folder of the program file
  std::string userDataDir;  // the per-user application data folder of "pic32boot"
};

// The place of the running program. Needs a QCoreApplication.
ProgramPlace CurrentProgramPlace();

// The program folder when it is writable, else the per-user folder (which may not exist yet).
std::string SettingsFolder(const ProgramPlace& place);

// The window's ini file, pic32boot.ini, in the settings folder.
std::string WindowIniPath(const ProgramPlace& place);

}  // namespace cli

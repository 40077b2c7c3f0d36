#pragma once
// Where the window keeps its ini file and its settings backups, so that the command line reads
// the same port bindings and puts backups (and its trace files) in the same folder: for a portable
// copy (the build tree, an unpacked folder) the program's folder when it can be written, else, and
// always for an installed copy, the per-user data folder (~/.local/share/pic32boot).

#include <string>

namespace cli {

struct ProgramPlace {
  std::string programDir;   // the folder of the program file
  std::string userDataDir;  // the per-user application data folder of "pic32boot"
  bool installed = false;   // put in place by an install (platform::IsInstalledCopy)
};

// The place of the running program. Needs a QCoreApplication.
ProgramPlace CurrentProgramPlace();

// The folder of the window's files (platform::FilesFolder); the per-user one may not exist yet.
std::string SettingsFolder(const ProgramPlace& place);

// The window's ini file, pic32boot.ini, in the settings folder.
std::string WindowIniPath(const ProgramPlace& place);

}  // namespace cli

#pragma once
// Where the window keeps its ini file and its settings backups, so that the command line reads
// the same port bindings and puts backups (and its trace files) in the same folder: for a portable
// copy (the build tree, an unpacked folder) the program's folder when it can be written, else, and
// always for an installed copy, the per-user data folder (~/.local/share/pic32boot).

#include <string>

namespace cli {

struct ProgramPlace {
  std::string programDir;  // the folder of the program file
  // The per-user application data folder of "pic32boot" (platform::UserDataFolder); empty when
  // there is no home folder to put it in.
  std::string userDataDir;
  bool installed = false;  // put in place by an install (platform::IsInstalledCopy)
  // Why a portable copy does not use its own folder although it could write there
  // (platform::ForeignProgramFolder); empty when it does, and for an installed copy.
  std::string foreignFolder;
};

// The place of the running program. Needs a QCoreApplication.
ProgramPlace CurrentProgramPlace();

// The folder of the window's files (platform::FilesFolder); the per-user one may not exist yet.
// Empty when that is the per-user folder and there is none.
std::string SettingsFolder(const ProgramPlace& place);

// The window's ini file, pic32boot.ini, in the settings folder; empty when there is none.
std::string WindowIniPath(const ProgramPlace& place);

}  // namespace cli

#pragma once
// Where a copy of the programs keeps its files. A copy that `cmake --install` (or a package) put in
// place has the install's marker file beside it, under ../share/pic32boot/ relative to the
// programs' folder, whatever the prefix or staging folder; a portable copy (the build tree, an
// unpacked folder) has none. Nothing about it is compiled in.

#include <sys/types.h>

#include <optional>
#include <string>

namespace platform {

// The marker, relative to the programs' folder.
inline constexpr char kInstalledMarker[] = "../share/pic32boot/installed";

// Whether the marker is a regular file beside the programs in `programDir`.
bool IsInstalledCopy(const std::string& programDir);

// The folder for the ini file, the settings backups and the trace files: for an installed copy
// the per-user one (`userDataDir`), whoever runs it, root included, so that it never writes
// beside itself; for a portable copy its own folder, or the per-user one when that folder cannot
// be written or is not to be trusted (ForeignProgramFolder).
std::string FilesFolder(const std::string& programDir, const std::string& userDataDir,
                        bool installed, bool programDirWritable);

// Why a portable copy must not keep its files in its own folder `programDir`: the folder belongs
// to another user than `user` (the one running it) and root, or every user may write in it (/tmp
// and what is unpacked there by someone else). Whoever can write there could plant an ini file
// that binds the ports to other devices, or replace and remove backups. The reason names the
// folder (Russian, UTF-8); nothing for a folder of `user` or root that others may not write.
std::optional<std::string> ForeignProgramFolder(const std::string& programDir, uid_t user);

// What a portable copy says once when ForeignProgramFolder gave `reason`: its files are in
// `filesFolder` instead (Russian, UTF-8).
std::string ForeignProgramFolderNote(const std::string& reason, const std::string& filesFolder);

// The per-user data folder of the program `name`: $XDG_DATA_HOME/name when XDG_DATA_HOME is an
// absolute path (a relative one is ignored, as the XDG base directory rules say), else
// $HOME/.local/share/name. Empty when HOME is unset, empty or relative too: never a folder under
// "/" or the current directory.
std::string UserDataFolder(const std::string& name);

}  // namespace platform

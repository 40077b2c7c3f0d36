#pragma once
// Where a copy of the programs keeps its files. A copy that `cmake --install` (or a package) put in
// place has the install's marker file beside it, under ../share/pic32boot/ relative to the
// programs' folder, whatever the prefix or staging folder; a portable copy (the build tree, an
// unpacked folder) has none. Nothing about it is compiled in.

#include <string>

namespace platform {

// The marker, relative to the programs' folder.
inline constexpr char kInstalledMarker[] = "../share/pic32boot/installed";

// Whether the marker is a regular file beside the programs in `programDir`.
bool IsInstalledCopy(const std::string& programDir);

// The folder for the ini file, the settings backups and the trace files: for an installed copy
// the per-user one (`userDataDir`), whoever runs it, root included, so that it never writes
// beside itself; for a portable copy its own folder, or the per-user one when that folder cannot
// be written.
std::string FilesFolder(const std::string& programDir, const std::string& userDataDir,
                        bool installed, bool programDirWritable);

}  // namespace platform

#pragma once
// GoToProgramDir: numbers are written and read with "." as the decimal separator, and the folder
// of the program's settings becomes the current directory.

#include <optional>
#include <string>

#include "app_context.h"

namespace app {

// Sets the C numeric locale (and Qt's default locale to C), then makes the folder of the program's
// files (platform::FilesFolder) the current directory: for a portable copy the program folder
// when it can be written, else, and always for an installed copy, the per-user folder, which is
// created when missing. Returns the full path of the ini file: the program file's path with
// ".ini" in place of its extension, or that file name in the per-user folder. Throws
// platform::IoError on failure.
std::string GoToProgramDir(const ProgramPlace& place);

// What the window says once when it starts: a portable copy whose folder belongs to another user
// or may be written by everyone keeps its files in the per-user folder instead (FilesFolder), and
// this says why and where. Nothing for an installed copy and a folder of its own.
std::optional<std::string> ForeignFolderNote(const ProgramPlace& place);

// The program folder: the folder part of the program file's path, without a trailing separator.
std::string ProgramFolder(const ProgramPlace& place);

}  // namespace app

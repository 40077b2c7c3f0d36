#pragma once
// GoToProgramDir: numbers are written and read with "." as the decimal separator, and the folder
// of the program's settings becomes the current directory.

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

// The program folder: the folder part of the program file's path, without a trailing separator.
std::string ProgramFolder(const ProgramPlace& place);

}  // namespace app

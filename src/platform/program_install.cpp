/*
 * Decides where a copy of the programs keeps its files. IsInstalledCopy looks for the marker.
 * FilesFolder weighs that, the caller's writability check and ForeignProgramFolder's look at the
 * folder's owner and mode, else falls back to the per-user folder that UserDataFolder derives from
 * the environment.
 */
#include "program_install.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace platform {

bool IsInstalledCopy(const std::string& programDir) {
  struct stat st {};
  // stat follows links, so a link to a regular file counts; a missing marker or a folder gives
  // false.
  return ::stat((programDir + "/" + kInstalledMarker).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string FilesFolder(const std::string& programDir, const std::string& userDataDir,
                        bool installed, bool programDirWritable) {
  const bool own =
      !installed && programDirWritable && !ForeignProgramFolder(programDir, ::geteuid());
  return own ? programDir : userDataDir;
}

std::optional<std::string> ForeignProgramFolder(const std::string& programDir, uid_t user) {
  struct stat st {};
  if (::stat(programDir.c_str(), &st) != 0) return std::nullopt;
  // A folder owned by root passes, like one owned by the user.
  if (st.st_uid != user && st.st_uid != 0) {
    return "папка программы " + programDir + " принадлежит другому пользователю (uid " +
           std::to_string(st.st_uid) + ")";
  }
  // Mode 0777 gives this reason; 0755 or 0775 gives none.
  if ((st.st_mode & S_IWOTH) != 0) {
    return "в папку программы " + programDir + " может писать любой пользователь";
  }
  return std::nullopt;
}

std::string ForeignProgramFolderNote(const std::string& reason, const std::string& filesFolder) {
  return "Файлы программы (ini-файл, резервные копии) хранятся не рядом с ней: " + reason +
         ". Они в папке " + filesFolder + ", как у установленной копии.";
}

std::string UserDataFolder(const std::string& name) {
  // The folder a variable names, without trailing slashes ("/" becomes ""); nothing unless it is
  // an absolute path.
  const auto absolute = [](const char* value) -> std::optional<std::string> {
    if (!value || value[0] != '/') return std::nullopt;
    std::string folder = value;
    while (!folder.empty() && folder.back() == '/') folder.pop_back();
    return folder;
  };
  // With XDG_DATA_HOME "/data/" the result is "/data/name"; a relative value falls through to
  // HOME.
  if (const auto data = absolute(std::getenv("XDG_DATA_HOME"))) return *data + "/" + name;
  if (const auto home = absolute(std::getenv("HOME"))) return *home + "/.local/share/" + name;
  return {};
}

}  // namespace platform

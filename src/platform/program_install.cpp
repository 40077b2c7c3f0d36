#include "program_install.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace platform {

bool IsInstalledCopy(const std::string& programDir) {
  struct stat st {};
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
  if (st.st_uid != user && st.st_uid != 0) {
    return "папка программы " + programDir + " принадлежит другому пользователю (uid " +
           std::to_string(st.st_uid) + ")";
  }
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
  const auto absolute = [](const char* value) { return value && value[0] == '/'; };
  std::string base;
  if (const char* data = std::getenv("XDG_DATA_HOME"); absolute(data)) {
    base = data;
  } else if (const char* home = std::getenv("HOME"); absolute(home)) {
    base = std::string(home) + "/.local/share";
  } else {
    return {};
  }
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  return (base == "/" ? "" : base) + "/" + name;
}

}  // namespace platform

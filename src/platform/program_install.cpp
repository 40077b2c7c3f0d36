#include "program_install.h"

#include <sys/stat.h>

namespace platform {

bool IsInstalledCopy(const std::string& programDir) {
  struct stat st {};
  return ::stat((programDir + "/" + kInstalledMarker).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string FilesFolder(const std::string& programDir, const std::string& userDataDir,
                        bool installed, bool programDirWritable) {
  return !installed && programDirWritable ? programDir : userDataDir;
}

}  // namespace platform

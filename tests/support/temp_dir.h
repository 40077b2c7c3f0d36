#pragma once
// A temporary folder for one test, removed with everything in it when the test ends. The tests
// built with Qt Core also get its path and files as QStrings.

#include <stdlib.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>

#if defined(QT_CORE_LIB)
#include <QString>
#endif

class TempDir {
 public:
  // Throws when no folder can be made, so that the test fails instead of writing into "/".
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "pic32boot-test-XXXXXX");
    if (::mkdtemp(pattern.data()) == nullptr) {
      throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
    }
    path_ = pattern;
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  const std::string& Path() const { return path_; }
#if defined(QT_CORE_LIB)
  QString QtPath() const {
    return QString::fromStdString(path_);
  }
  QString QtFile(const QString& name) const {
    return QtPath() + '/' + name;
  }
#endif

 private:
  std::string path_;
};

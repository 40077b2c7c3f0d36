// Files the user names and files the programs write: what is read, what is refused and with which
// words; what a write leaves when someone has put a link, a FIFO or a wide folder in its way; and
// which folder an installed and a portable copy write into.

#include "file_io.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>

#include "IniFls.h"
#include "hostile_files.h"
#include "program_install.h"
#include "temp_dir.h"
#include "text_files.h"

namespace {

using Bytes = std::vector<uint8_t>;

bool MakeSocket(const std::string& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  if (fd < 0) return false;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  path.copy(address.sun_path, sizeof address.sun_path - 1);
  const bool ok = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return ok;
}

bool IsLink(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

TEST(UserFiles, EachKindIsReadOrRefusedWithoutWaitingOnIt) {
  constexpr uint64_t kCap = 4096;
  struct Case {
    const char* name;
    std::function<bool(const std::string&)> make;  // the file; an empty function: none
    bool read;
    uint64_t size;       // of what was read
    std::string reason;  // of a refusal
    bool missing;
  };
  const std::vector<Case> cases = {
      {"small", [](const std::string& p) { return MakeSparseFile(p, 100); }, true, 100, "", false},
      {"empty", [](const std::string& p) { return MakeSparseFile(p, 0); }, true, 0, "", false},
      {"at the cap", [](const std::string& p) { return MakeSparseFile(p, kCap); }, true, kCap, "",
       false},
      {"over the cap", [](const std::string& p) { return MakeSparseFile(p, kCap + 1); }, false, 0,
       OverCapText(kCap + 1, kCap), false},
      {"4 GiB sparse", [](const std::string& p) { return MakeSparseFile(p, uint64_t{4} << 30); },
       false, 0, OverCapText(uint64_t{4} << 30, kCap), false},
      {"fifo", MakeFifo, false, 0, kFifoText, false},
      {"folder", [](const std::string& p) { return ::mkdir(p.c_str(), 0700) == 0; }, false, 0,
       "это папка, а не файл", false},
      {"device", [](const std::string& p) { return ::symlink("/dev/zero", p.c_str()) == 0; }, false,
       0, "это устройство, а не обычный файл", false},
      {"socket", MakeSocket, false, 0, "это сокет, а не обычный файл", false},
      {"missing", {}, false, 0, "нет такого файла", true},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.File(c.name);
    if (c.make) {
      ASSERT_TRUE(c.make(path));
    }
    const platform::UserFile file = platform::ReadUserFile(path, kCap);
    EXPECT_EQ(file.Read(), c.read);
    EXPECT_EQ(file.bytes.size(), c.size);
    EXPECT_EQ(file.refusal, c.reason);
    EXPECT_EQ(file.missing, c.missing);
  }
}

TEST(UserFiles, TheRefusalNamesTheFileAndWhy) {
  TempDir dir;
  ASSERT_TRUE(MakeFifo(dir.File("a.rom")));
  const platform::UserFile file = platform::ReadUserFile(dir.File("a.rom"), 10);
  EXPECT_EQ(platform::CannotReadText(dir.File("a.rom"), file),
            "Не могу прочитать файл " + dir.File("a.rom") +
                " (это именованный канал (FIFO), а не обычный файл).");
}

// The ways the programs write a file: the ini store replaces its file, a backup and a trace file
// take a new name.
enum class Writer { WholeFile, IniStore, NewFile };

// Writes "new" as `name` in `dir` the writer's way; returns what holds the bytes now.
std::string WriteAs(Writer writer, const TempDir& dir, const std::string& name) {
  switch (writer) {
    case Writer::WholeFile:
      EXPECT_TRUE(platform::WriteFileWhole(dir.File(name), std::string("new")));
      return dir.File(name);
    case Writer::IniStore: {
      platform::TMIniFile ini(dir.File(name));
      ini.WriteInteger("RS232", "Port", 3);
      return dir.File(name);
    }
    case Writer::NewFile: {
      const std::optional<std::string> path =
          platform::WriteNewFileWhole(dir.Path(), "f", ".brev", Bytes{'n', 'e', 'w'});
      EXPECT_TRUE(path);
      return path.value_or("");
    }
  }
  return {};
}

// The name each writer writes to.
std::string TargetName(Writer writer) {
  return writer == Writer::NewFile ? "f.brev" : "p.ini";
}

TEST(WholeFiles, ALinkWhereTheFileGoesIsNeverFollowed) {
  // Someone who may write the folder puts a link where the file goes, to a file of the user's
  // (or of root's) or to a name that does not exist yet: the write must change neither.
  for (const Writer writer : {Writer::WholeFile, Writer::IniStore, Writer::NewFile}) {
    for (const bool dangling : {false, true}) {
      SCOPED_TRACE(std::to_string(static_cast<int>(writer)) + (dangling ? " dangling" : ""));
      TempDir dir;
      TempDir elsewhere;
      const std::string victim = elsewhere.File("victim");
      if (!dangling) WriteText(victim, "precious");
      const std::string target = dir.File(TargetName(writer));
      ASSERT_EQ(::symlink(victim.c_str(), target.c_str()), 0);

      const std::string written = WriteAs(writer, dir, TargetName(writer));

      if (dangling) {
        EXPECT_FALSE(std::filesystem::exists(victim));
      } else {
        EXPECT_EQ(ReadText(victim), "precious");
      }
      if (writer == Writer::NewFile) {
        // A backup never replaces anything: the link stays, the file takes the next name.
        EXPECT_TRUE(IsLink(target));
        EXPECT_EQ(written, dir.File("f_2.brev"));
      } else {
        // The file replaces the link.
        EXPECT_FALSE(IsLink(target));
        EXPECT_EQ(written, target);
      }
      EXPECT_NE(ReadText(written).find(writer == Writer::IniStore ? "Port=3" : "new"),
                std::string::npos);
    }
  }
}

TEST(WholeFiles, FilesAreMadeWithTheUmaskAndNoOtherFilesMode) {
  // The process's umask is the test's to set here: no other thread runs.
  const mode_t saved = ::umask(027);
  for (const Writer writer : {Writer::WholeFile, Writer::IniStore, Writer::NewFile}) {
    // A new file, and one that replaces a file whose mode is wider or narrower.
    for (const int before : {-1, 0600, 0666}) {
      SCOPED_TRACE(std::to_string(static_cast<int>(writer)) + " " + std::to_string(before));
      TempDir dir;
      if (before >= 0 && writer != Writer::NewFile) {
        WriteText(dir.File(TargetName(writer)), " \r\n");
        ASSERT_EQ(::chmod(dir.File(TargetName(writer)).c_str(), static_cast<mode_t>(before)), 0);
      }
      const std::string written = WriteAs(writer, dir, TargetName(writer));
      struct stat st {};
      ASSERT_EQ(::stat(written.c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 07777, 0640u);
      // The write did not leave the process's umask changed.
      EXPECT_EQ(::umask(027), 027u);
    }
  }
  ::umask(saved);
}

TEST(Folders, OneThatEveryoneMayWriteWithoutTheStickyBitTakesNoNewFile) {
  struct Case {
    mode_t mode;
    bool refused;
  } cases[] = {{0777, true}, {0757, true}, {01777, false}, {0755, false}, {0775, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.mode));
    TempDir dir;
    const std::string folder = dir.File("backups");
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    ASSERT_EQ(::chmod(folder.c_str(), c.mode), 0);
    const std::optional<std::string> refusal = platform::SharedFolderRefusal(folder);
    const std::optional<std::string> written =
        platform::WriteNewFileWhole(folder, "f", ".brev", Bytes{1, 2});
    if (c.refused) {
      EXPECT_EQ(refusal, "в папку " + folder +
                             " может писать любой пользователь, а бита sticky у неё нет — чужой "
                             "пользователь мог бы подменить или удалить файл");
      EXPECT_FALSE(written);
      EXPECT_TRUE(std::filesystem::is_empty(folder));
    } else {
      EXPECT_EQ(refusal, std::nullopt);
      EXPECT_EQ(written, folder + "/f.brev");
    }
  }
}

// A file rewritten in place while it is read: what was read would be a mix of old and new bytes.
// `change` runs between the first look at the open file and its read.
TEST(UserFiles, AFileThatChangesWhileItIsReadIsRefused) {
  const auto setTimes = [](const std::string& path, const timespec& modified) {
    const timespec times[2] = {{0, UTIME_OMIT}, modified};
    return ::utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
  };
  const auto ctimeOf = [](const std::string& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_ctim;
  };
  struct Case {
    const char* name;
    std::function<void(const std::string&)> change;  // empty: none
    bool read;
  };
  const std::vector<Case> cases = {
      {"left alone", {}, true},
      {"rewritten at the same size", [](const std::string& p) { WriteText(p, "NEW-BYTES!"); },
       false},
      {"rewritten and its modification time put back",
       [&](const std::string& p) {
         const timespec old{1000000000, 0};
         const timespec before = ctimeOf(p);
         WriteText(p, "NEW-BYTES!");
         // Until the change time has moved on, as any later change would move it.
         timespec now = before;
         while (now.tv_sec == before.tv_sec && now.tv_nsec == before.tv_nsec) {
           ASSERT_TRUE(setTimes(p, old));
           now = ctimeOf(p);
         }
       },
       false},
      {"grown", [](const std::string& p) { WriteText(p, "old-bytes!and more"); }, false},
      {"its mode changed",
       [&](const std::string& p) {
         const timespec before = ctimeOf(p);
         for (mode_t mode = 0600;
              ctimeOf(p).tv_nsec == before.tv_nsec && ctimeOf(p).tv_sec == before.tv_sec;
              mode ^= 0040) {
           ASSERT_EQ(::chmod(p.c_str(), mode), 0);
         }
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir.File("firmware.rom");
    WriteText(path, "old-bytes!");
    // An old modification time, so that a rewrite shows in it whatever the clock's grain.
    ASSERT_TRUE(setTimes(path, timespec{1000000000, 0}));
    const platform::UserFile file = platform::ReadUserFile(
        path, 4096, c.change ? [&] { c.change(path); } : std::function<void()>());
    EXPECT_EQ(file.Read(), c.read);
    if (c.read) {
      EXPECT_EQ(std::string(file.bytes.begin(), file.bytes.end()), "old-bytes!");
    } else {
      EXPECT_EQ(platform::CannotReadText(path, file),
                "Не могу прочитать файл " + path + " (файл изменился во время чтения).");
    }
  }
}

TEST(Folders, OneOfAnotherUserThanTheOneRunningAndRootTakesNoBackup) {
  TempDir dir;
  const std::string own = dir.File("own");
  ASSERT_EQ(::mkdir(own.c_str(), 0755), 0);
  // A folder of root's is everyone's to trust: run as root, the test gives it to "nobody".
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(own.c_str(), 65534, 65534), 0);
  }
  struct stat st {};
  ASSERT_EQ(::stat(own.c_str(), &st), 0);
  // The user running is told to the check, so that another user's folder needs no second account.
  const uid_t owner = st.st_uid;
  const uid_t stranger = owner + 1;
  struct Case {
    const char* name;
    std::string folder;
    uid_t user;
    bool refused;
  };
  const std::vector<Case> cases = {
      {"the user's own", own, owner, false},
      {"another user's", own, stranger, true},
      {"root's (as /tmp)", "/", stranger, false},
      {"missing", dir.File("missing"), stranger, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<std::string> refusal = platform::ForeignFolderRefusal(c.folder, c.user);
    if (c.refused) {
      EXPECT_EQ(refusal, "папка " + c.folder + " принадлежит другому пользователю (uid " +
                             std::to_string(owner) +
                             "), а не вам и не root — он мог бы подменить или удалить файл");
    } else {
      EXPECT_EQ(refusal, std::nullopt);
    }
  }
}

TEST(Paths, AreMadeAbsoluteAndCleanByTheirBytes) {
  const std::string here = std::filesystem::current_path().string();
  struct Case {
    const char* name;
    std::string path;
    std::string absolute;
  } cases[] = {
      {"absolute", "/a/b", "/a/b"},
      {"dots and doubled slashes", "/a/./b//c/../d/", "/a/b/d"},
      {"relative", "x/y", here + "/x/y"},
      {"empty", "", here},
      {"not UTF-8", "/tmp/\xff\xfe/f.brev", "/tmp/\xff\xfe/f.brev"},
      {"a newline in a name", "/tmp/a\nb", "/tmp/a\nb"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(platform::AbsolutePath(c.path), c.absolute);
  }
}

TEST(Folders, AreMadeByTheBytesOfTheirNameAndNoOtherIsMade) {
  TempDir dir;
  const std::string folder = dir.File("\xff\xfe/inner");
  ASSERT_TRUE(platform::MakeFolders(folder));
  EXPECT_TRUE(std::filesystem::is_directory(folder));
  // Only the folder named: no second one whose name is U+FFFD in place of the bytes.
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
    names.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(names, std::vector<std::string>{"\xff\xfe"});
  WriteText(dir.File("file"), "");
  errno = 0;
  EXPECT_FALSE(platform::MakeFolders(dir.File("file")));
  EXPECT_NE(errno, 0);
}

TEST(SystemErrors, AreSaidInTheUsersWords) {
  struct Case {
    int error;
    const char* text;
  } cases[] = {
      {ENOSPC, "на диске нет места"},         {EDQUOT, "превышена дисковая квота"},
      {EACCES, "нет прав доступа"},           {EROFS, "файловая система только для чтения"},
      {ENOENT, "нет такого файла или папки"}, {EIO, "ошибка ввода-вывода"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    EXPECT_EQ(platform::ErrorText(c.error), c.text);
  }
}

TEST(IniStore, AFifoOrAHugeFileIsNeitherWaitedOnNorReadNorReplaced) {
  for (const bool fifo : {true, false}) {
    SCOPED_TRACE(fifo ? "fifo" : "sparse");
    TempDir dir;
    const std::string path = dir.File("p.ini");
    ASSERT_TRUE(fifo ? MakeFifo(path) : MakeSparseFile(path, uint64_t{1} << 32));
    platform::TMIniFile ini(path);
    EXPECT_EQ(ini.ReadInteger("RS232", "Port", 7), 7);
    EXPECT_THROW(ini.WriteInteger("RS232", "Port", 3), platform::IoError);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(S_ISFIFO(st.st_mode), fifo);
    if (!fifo) {
      EXPECT_EQ(static_cast<uint64_t>(st.st_size), uint64_t{1} << 32);
    }
  }
}

TEST(ProgramInstall, AnInstalledCopyKeepsItsFilesInThePerUserFolderWhoeverRunsIt) {
  // prefix/bin holds the programs; the install puts prefix/share/pic32boot/installed beside them.
  enum class Marker { None, File, Folder };
  struct Case {
    const char* name;
    Marker marker;
    bool programDirWritable;  // as for root, who may write anywhere
    bool perUser;
  } cases[] = {
      {"installed, writable folder (root)", Marker::File, true, true},
      {"installed, read-only folder", Marker::File, false, true},
      {"portable, writable folder", Marker::None, true, false},
      {"portable, read-only folder", Marker::None, false, true},
      {"a folder where the marker goes", Marker::Folder, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir prefix;
    const std::string bin = prefix.File("bin");
    std::filesystem::create_directories(bin);
    std::filesystem::create_directories(prefix.File("share/pic32boot"));
    if (c.marker == Marker::File) WriteText(prefix.File("share/pic32boot/installed"), "");
    if (c.marker == Marker::Folder)
      std::filesystem::create_directory(prefix.File("share/pic32boot/installed"));
    const bool installed = platform::IsInstalledCopy(bin);
    EXPECT_EQ(installed, c.marker == Marker::File);
    EXPECT_EQ(platform::FilesFolder(bin, "/home/u/.local/share/pic32boot", installed,
                                    c.programDirWritable),
              c.perUser ? "/home/u/.local/share/pic32boot" : bin);
  }
}

// A portable copy whose folder another user owns, or everyone may write, would read an ini file
// and keep backups where others can plant and replace them: it keeps them in the per-user folder.
TEST(ProgramInstall, APortableCopyInAFolderOthersControlKeepsItsFilesInThePerUserFolder) {
  const std::string perUser = "/home/u/.local/share/pic32boot";
  const uid_t me = ::geteuid();
  const uid_t stranger = me == 0 ? 65534 : me + 1;
  struct Case {
    const char* name;
    mode_t mode;
    bool chownToStranger;
    std::string reason;  // after the folder's name; empty: its own folder is used
  } cases[] = {
      {"own, 0755", 0755, false, ""},
      {"own, group may write", 0775, false, ""},
      {"own, everyone may write", 0777, false, "может писать любой пользователь"},
      {"own, sticky like /tmp", 01777, false, "может писать любой пользователь"},
      {"another user's", 0755, true, "принадлежит другому пользователю"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string bin = dir.File("bin");
    ASSERT_EQ(::mkdir(bin.c_str(), 0700), 0);
    ASSERT_EQ(::chmod(bin.c_str(), c.mode), 0);
    if (c.chownToStranger) {
      // Only root may give a folder away; a test run by anyone else cannot try this case.
      ASSERT_EQ(me, 0u) << "giving a folder to another user needs root (chown)";
      ASSERT_EQ(::chown(bin.c_str(), stranger, stranger), 0);
    }
    const std::optional<std::string> reason = platform::ForeignProgramFolder(bin, me);
    if (c.reason.empty()) {
      EXPECT_EQ(reason, std::nullopt);
    } else {
      ASSERT_TRUE(reason);
      EXPECT_NE(reason->find(bin), std::string::npos) << *reason;
      EXPECT_NE(reason->find(c.reason), std::string::npos) << *reason;
    }
    EXPECT_EQ(platform::FilesFolder(bin, perUser, false, true), c.reason.empty() ? bin : perUser);
  }
  // A folder of root's that others may not write (as /usr/local/bin) is trusted by every user.
  EXPECT_EQ(platform::ForeignProgramFolder("/", stranger), std::nullopt);
  EXPECT_EQ(platform::ForeignProgramFolderNote("в папку программы /tmp/x может писать любой "
                                               "пользователь",
                                               perUser),
            "Файлы программы (ini-файл, резервные копии) хранятся не рядом с ней: в папку "
            "программы /tmp/x может писать любой пользователь. Они в папке " +
                perUser + ", как у установленной копии.");
}

// An environment variable set or unset for one scope.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~ScopedVariable() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(ProgramInstall, ThePerUserFolderComesOnlyFromAbsolutePaths) {
  struct Case {
    const char* name;
    const char* dataHome;  // nullptr: unset
    const char* home;
    std::string folder;
  } cases[] = {
      {"XDG_DATA_HOME", "/data", "/home/u", "/data/pic32boot"},
      {"XDG_DATA_HOME with a trailing slash", "/data/", "/home/u", "/data/pic32boot"},
      {"a relative XDG_DATA_HOME is ignored", "data", "/home/u", "/home/u/.local/share/pic32boot"},
      {"an empty XDG_DATA_HOME is ignored", "", "/home/u", "/home/u/.local/share/pic32boot"},
      {"HOME alone", nullptr, "/home/u", "/home/u/.local/share/pic32boot"},
      {"HOME is /", nullptr, "/", "/.local/share/pic32boot"},
      {"HOME unset", nullptr, nullptr, ""},
      {"HOME empty", nullptr, "", ""},
      {"HOME relative", nullptr, "home/u", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ScopedVariable dataHome("XDG_DATA_HOME", c.dataHome);
    const ScopedVariable home("HOME", c.home);
    EXPECT_EQ(platform::UserDataFolder("pic32boot"), c.folder);
  }
}

}  // namespace

// Where the ini file goes, and what start-up and close do when its folder cannot be used.

#include "program_dir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLocale>
#include <algorithm>
#include <clocale>

#include "IniFls.h"
#include "form_rig.h"
#include "temp_dir.h"

namespace apptest {
namespace {

// The ini takes the program file's base name (tool.bin gives tool.ini). Paths are compared through
// canonicalPath, so a temporary folder reached through a symbolic link still compares equal. The
// unused per-user folder must not be created.
TEST(GoToProgramDir, WritableProgramFolderBecomesCurrentAndHoldsTheIni) {
  TempDir dir;
  const app::ProgramPlace place{QDir(dir.QtPath()).filePath("tool.bin").toStdString(),
                                QDir(dir.QtPath()).filePath("user").toStdString(), true};
  EXPECT_EQ(app::GoToProgramDir(place), QDir(dir.QtPath()).filePath("tool.ini").toStdString());
  EXPECT_EQ(QDir::currentPath(), QDir(dir.QtPath()).canonicalPath());
  EXPECT_FALSE(QDir(QDir(dir.QtPath()).filePath("user")).exists());
}

// With programDirWritable false, the per-user folder is created, including its missing parent
// "user", and becomes current.
TEST(GoToProgramDir, ReadOnlyProgramFolderUsesThePerUserFolderAndCreatesIt) {
  TempDir dir;
  const QString user = QDir(dir.QtPath()).filePath("user/data");
  const app::ProgramPlace place{QDir(dir.QtPath()).filePath("pic32boot").toStdString(),
                                user.toStdString(), false};
  EXPECT_EQ(app::GoToProgramDir(place), QDir(user).filePath("pic32boot.ini").toStdString());
  EXPECT_TRUE(QDir(user).exists());
  EXPECT_EQ(QDir::currentPath(), QDir(user).canonicalPath());
}

// Both passes build the same tree; they differ only in whether the marker file
// share/pic32boot/installed exists. With it, the user folder is used and created even though place
// says the program folder is writable; without it, bin is used and user is never created.
TEST(GoToProgramDir, AnInstalledCopyUsesThePerUserFolderEvenWhereItMayWrite) {
  // The install puts share/pic32boot/installed beside bin/; root may write bin/ all the same.
  for (const bool installed : {true, false}) {
    SCOPED_TRACE(installed ? "installed" : "portable");
    TempDir dir;
    const QString bin = QDir(dir.QtPath()).filePath("bin");
    const QString user = QDir(dir.QtPath()).filePath("user");
    ASSERT_TRUE(QDir().mkpath(bin));
    ASSERT_TRUE(QDir().mkpath(QDir(dir.QtPath()).filePath("share/pic32boot")));
    if (installed) {
      QFile marker(QDir(dir.QtPath()).filePath("share/pic32boot/installed"));
      // Opening for writing creates the empty marker; only its existence matters.
      ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    }
    const app::ProgramPlace place{QDir(bin).filePath("pic32boot").toStdString(), user.toStdString(),
                                  true};
    const QString folder = installed ? user : bin;
    EXPECT_EQ(app::GoToProgramDir(place), QDir(folder).filePath("pic32boot.ini").toStdString());
    EXPECT_EQ(QDir::currentPath(), QDir(folder).canonicalPath());
    EXPECT_EQ(QDir(user).exists(), installed);
  }
}

// German as the default QLocale makes 1.5 print as "1,5", which the ASSERT confirms.
// GoToProgramDir must turn number formatting back to a point.
TEST(GoToProgramDir, NumbersUseAPointAsDecimalSeparator) {
  TempDir dir;
  QLocale::setDefault(QLocale(QLocale::German));
  ASSERT_EQ(QLocale().toString(1.5), "1,5");
  // The C library's part can be checked only where a locale with a comma is installed.
  const bool commaLocale = std::setlocale(LC_NUMERIC, "ru_RU.UTF-8") != nullptr ||
                           std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
  app::GoToProgramDir({QDir(dir.QtPath()).filePath("pic32boot").toStdString(), "", true});
  EXPECT_EQ(QLocale().toString(1.5), "1.5");
  // The C-library check runs only when one of the setlocale calls above succeeded, since otherwise
  // the decimal point was never a comma.
  if (commaLocale) {
    EXPECT_STREQ(std::localeconv()->decimal_point, ".");
  }
}

// A plain file named blocker sits where a folder must be made, so creating blocker/sub fails and
// GoToProgramDir throws platform::IoError.
TEST(GoToProgramDir, FolderThatCannotBeMadeRaisesIoError) {
  TempDir dir;
  QFile blocker(QDir(dir.QtPath()).filePath("blocker"));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  const app::ProgramPlace place{QDir(dir.QtPath()).filePath("pic32boot").toStdString(),
                                QDir(dir.QtPath()).filePath("blocker/sub").toStdString(), false};
  EXPECT_THROW(app::GoToProgramDir(place), platform::IoError);
}

// Same blocker at start-up: the window still opens, shows one error naming the path, and keeps the
// defaults PortNumber 0 and BaudRate 19200. Close still succeeds but adds a second error, and no
// ini file appears.
TEST(ProgramFolderFailure, IsShownAndTheWindowStillOpensAndCloses) {
  FormRig rig;
  rig.AddPort(2);
  QFile blocker(QString::fromStdString(rig.ProgramDir() + "/blocker"));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  rig.context.place.programDirWritable = false;
  rig.context.place.userDataDir = rig.ProgramDir() + "/blocker/sub";

  app::TMainForm& form = rig.Start();
  EXPECT_TRUE(form.isVisible());
  ASSERT_EQ(rig.ui.errors.size(), 1u);
  EXPECT_NE(rig.ui.errors[0].find("blocker/sub"), std::string::npos) << rig.ui.errors[0];
  ASSERT_NE(rig.context.link, nullptr);
  EXPECT_EQ(rig.context.link->PortNumber, 0);
  EXPECT_EQ(rig.context.link->BaudRate, 19200u);
  EXPECT_FALSE(rig.serial.IsOpen());

  EXPECT_TRUE(rig.Close());
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(rig.ui.errors.size(), 2u);
  EXPECT_FALSE(rig.IniExists());
}

TEST(ProgramFolderFailure, ReadOnlyInstallSavesInThePerUserFolder) {
  FormRig rig;
  rig.AddPort(4);
  rig.context.place.programDirWritable = false;
  rig.Start();
  ASSERT_TRUE(rig.Close());
  EXPECT_TRUE(rig.ui.errors.empty());
  EXPECT_FALSE(rig.IniExists());
  const platform::TMIniFile ini(rig.context.place.userDataDir + "/pic32boot.ini");
  // No port was named: none is stored.
  EXPECT_EQ(ini.ReadValue("RS232", "Port").value_or("<none>"), "0");
  EXPECT_EQ(ini.ReadValue("Common", "Auto").value_or("<none>"), "0");
}

// A portable copy in a folder everyone may write (unpacked into /tmp by someone): an ini file
// planted there is not read, the files go to the per-user folder, and the window says so once, at
// start.
TEST(ProgramFolderFailure, AFolderEveryoneMayWriteIsNotTrustedAndTheWindowSaysSo) {
  FormRig rig;
  rig.AddPort(4);
  rig.WriteIni("[RS232]\r\nPort=7\r\n");  // planted
  // The mode gives the owner and others read, write and execute, and the group nothing. The
  // owner-only mode is set again at the end of the test.
  ASSERT_TRUE(QFile::setPermissions(QString::fromStdString(rig.ProgramDir()),
                                    QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                        QFileDevice::ExeOwner | QFileDevice::WriteOther |
                                        QFileDevice::ExeOther | QFileDevice::ReadOther));
  rig.Start();
  // front() is the first message shown at start. It must contain both the program folder and the
  // per-user folder paths.
  EXPECT_EQ(rig.ui.shown.front(),
            "info: Файлы программы (ini-файл, резервные копии) хранятся не рядом с ней: в папку "
            "программы " +
                rig.ProgramDir() + " может писать любой пользователь. Они в папке " +
                rig.context.place.userDataDir + ", как у установленной копии.");
  // Not the planted 7; and no port was named, so none is taken (steps look for the device's own).
  EXPECT_EQ(rig.context.link->PortNumber, 0);
  ASSERT_TRUE(rig.Close());
  // rfind with position 0 is a prefix test, so this counts the start-up notice and requires
  // exactly one after Close.
  EXPECT_EQ(
      std::count_if(rig.ui.shown.begin(), rig.ui.shown.end(),
                    [](const std::string& s) { return s.rfind("info: Файлы программы", 0) == 0; }),
      1);
  EXPECT_EQ(rig.IniValue("RS232", "Port"), "7");  // the planted file untouched
  const platform::TMIniFile ini(rig.context.place.userDataDir + "/pic32boot.ini");
  EXPECT_EQ(ini.ReadValue("RS232", "Port").value_or("<none>"), "0");
  QFile::setPermissions(QString::fromStdString(rig.ProgramDir()),
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

}  // namespace
}  // namespace apptest

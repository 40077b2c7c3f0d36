// What the steps do with a file the user chose that is no file of its kind: a FIFO is not waited
// on, a sparse file longer than its format can be is not read, and nothing but the wait's Identify
// goes to the device. And a backup folder that every user may write without the sticky bit.

#include <sys/stat.h>

#include <filesystem>
#include <functional>

#include "backup.h"
#include "boot_fixture.h"
#include "hostile_files.h"
#include "restore.h"
#include "rom_image.h"
#include "settings_file.h"
#include "upload.h"

namespace {

class ChosenFileTest : public StepFixture {};

TEST_F(ChosenFileTest, AFifoOrAFileOverTheCapIsRefusedByNameAndNothingIsWritten) {
  struct Case {
    const char* name;
    bool restore;  // else the upload
    std::function<bool(const std::string&)> make;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {"fifo.rom", false, MakeFifo, kFifoText},
      {"fifo.brev", true, MakeFifo, kFifoText},
      // A .rom: 131072 blocks of 4096 bytes and less than a block behind them.
      {"huge.rom", false,
       [](const std::string& p) { return MakeSparseFile(p, boot::kRomFileMaxBytes + 1); },
       OverCapText(536875008, 536875007)},
      // A .brev: its 2 header bytes and settings memory up to address 65535.
      {"huge.brev", true,
       [](const std::string& p) { return MakeSparseFile(p, boot::kSettingsFileMaxBytes + 1); },
       OverCapText(65507, 65506)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeDevice();
    const std::string path = Folder() + "/" + c.name;
    ASSERT_TRUE(c.make(path));
    ui.fileChoices.push_back(path);
    if (c.restore) ui.confirmations.push_back(platform::kAnswerYes);
    const boot::StepReport report = c.restore ? boot::Restore(*env) : boot::Upload(*env);
    EXPECT_EQ(report, boot::Outcome::Refused);
    EXPECT_EQ(report.message, "Не могу прочитать файл " + path + " (" + c.reason + ").");
    // Only the wait's Identify went out: the file is chosen once the bootloader has answered.
    EXPECT_EQ(Commands(), std::vector<int>{1});
    EXPECT_FALSE(serial.IsOpen());
    EXPECT_EQ(ui.liveProgress, nullptr);
    std::filesystem::remove(path);
  }
}

TEST_F(ChosenFileTest, ABackupFolderThatEveryoneMayWriteWithoutTheStickyBitIsRefusedAtOnce) {
  MakeDevice();
  env->backupDir = Folder() + "/shared";
  ASSERT_EQ(::mkdir(env->backupDir.c_str(), 0700), 0);
  ASSERT_EQ(::chmod(env->backupDir.c_str(), 0777), 0);
  EXPECT_EQ(boot::Backup(*env), boot::Outcome::Refused);
  EXPECT_EQ(ui.shown, std::vector<std::string>{
                          "error: Не могу сохранить настройки: в папку " + env->backupDir +
                          " может писать любой пользователь, а бита sticky у неё нет — чужой "
                          "пользователь мог бы подменить или удалить файл."});
  EXPECT_TRUE(Frames().empty());
  EXPECT_TRUE(std::filesystem::is_empty(env->backupDir));
  EXPECT_FALSE(serial.IsOpen());
}

}  // namespace

// Cancel in the three steps: a Cancel pressed while the step still offers it ends the step there,
// silently and before anything is read or written; once the step has hidden Cancel it runs to an
// end the user is told of.

#include <filesystem>
#include <functional>

#include "backup.h"
#include "boot_fixture.h"
#include "boot_texts.h"
#include "restore.h"
#include "rom_file.h"
#include "settings_file.h"
#include "step_parts.h"
#include "upload.h"
#include "wait_bootloader.h"

namespace {

// Runs a callback at each pass; stands for the window's event loop, in which a click on Cancel is
// handled.
class HookedMessageLoop : public platform::MessageLoop {
 public:
  void ProcessMessages() override {
    if (onPass) onPass();
  }
  std::function<void()> onPass;
};

enum class Step { Backup, Upload, Restore };
enum class Moment {
  WhileTheAnswerArrives,  // the click is handled while the link receives the Identify reply
  InTheLastMessagePass,   // the click is handled in the message pass before Cancel goes
};

struct CancelCase {
  const char* name;
  Step step;
  Moment moment;
};

class StepCancel : public StepFixture, public ::testing::WithParamInterface<CancelCase> {
 protected:
  void SetUp() override {
    MakeDevice();
    hookedEnv = std::make_unique<boot::StepEnv>(
        boot::StepEnv{*link, ui, files, loop, clock, noUsb, state, Folder()});
    hookedEnv->now = [] { return boot::LocalDateTime{2021, 3, 5, 9, 7}; };
  }
  void CancelAt(Moment moment) {
    const auto press = [this] {
      if (ui.liveProgress && ui.liveProgress->cancelVisible) ui.liveProgress->cancelled = true;
    };
    if (moment == Moment::InTheLastMessagePass) {
      // Not while the step still waits for the device (those passes end the wait itself), but
      // in the pass after the waiting text has gone, the last one before Cancel is hidden.
      loop.onPass = [this, press] {
        if (ui.liveProgress && ui.liveProgress->label != boot::texts::kReconnectPower) press();
      };
      return;
    }
    device->device.SetFrameLog([this, press](const std::string& text) {
      device->log.push_back(text);
      if (text.find(" H>D 06 FC 01 00 01 FC") != std::string::npos) press();
    });
  }
  boot::StepReport Run(Step step) {
    switch (step) {
      case Step::Backup:
        return boot::Backup(*hookedEnv);
      case Step::Upload:
        ui.fileChoices.push_back(
            WriteFile("firmware.rom", sim::MakeRomImage(7, 0x8102, 1, 0x1D000000)));
        return boot::Upload(*hookedEnv);
      case Step::Restore: {
        const std::vector<uint8_t>& memory = device->device.SettingsMemory();
        const std::vector<uint8_t> image(memory.begin() + 32, memory.begin() + 4096);
        ui.confirmations.push_back(platform::kAnswerYes);
        ui.fileChoices.push_back(
            WriteFile("settings.brev", boot::BuildSettingsFile(0x8102, image)));
        return boot::Restore(*hookedEnv);
      }
    }
    return {};
  }
  // The backups in the folder: named after the date the test gives.
  size_t BackupsInFolder() const {
    size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(Folder())) {
      if (entry.path().filename().string().rfind("2021_03_05_09_07", 0) == 0) ++count;
    }
    return count;
  }

  HookedMessageLoop loop;
  std::unique_ptr<boot::StepEnv> hookedEnv;
};

TEST_P(StepCancel, CancelPressedWhileOfferedEndsTheStepBeforeAnythingIsReadOrWritten) {
  const CancelCase& c = GetParam();
  CancelAt(c.moment);
  const std::vector<uint8_t> settingsBefore = device->device.SettingsMemory();

  EXPECT_EQ(Run(c.step), boot::Outcome::Cancelled);

  // The device was asked who it is, and nothing more.
  EXPECT_EQ(Commands(), std::vector<int>{1});
  // No message: the user asked for the end. The restore's question came before the wait.
  const std::vector<std::string> expected =
      c.step == Step::Restore
          ? std::vector<std::string>{"confirm: Отключите МК от USB. Подождите 5 секунд, вновь "
                                     "подключите и через 10 секунд нажмите кнопку \"Yes\"."}
          : std::vector<std::string>{};
  EXPECT_EQ(ui.shown, expected);
  // A Cancel pressed while the answer came in ends the step before its file dialog.
  if (c.moment == Moment::WhileTheAnswerArrives && c.step != Step::Backup) {
    EXPECT_EQ(ui.fileChoices.size(), 1u) << "the file dialog came after Cancel";
  }
  EXPECT_EQ(BackupsInFolder(), 0u);
  EXPECT_EQ(device->device.SettingsMemory(), settingsBefore);
  EXPECT_FALSE(serial.IsOpen());
  EXPECT_EQ(ui.liveProgress, nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StepCancel,
    ::testing::Values(
        CancelCase{"BackupWhileTheAnswerArrives", Step::Backup, Moment::WhileTheAnswerArrives},
        CancelCase{"BackupInTheLastMessagePass", Step::Backup, Moment::InTheLastMessagePass},
        CancelCase{"UploadWhileTheAnswerArrives", Step::Upload, Moment::WhileTheAnswerArrives},
        CancelCase{"UploadInTheLastMessagePass", Step::Upload, Moment::InTheLastMessagePass},
        CancelCase{"RestoreWhileTheAnswerArrives", Step::Restore, Moment::WhileTheAnswerArrives},
        CancelCase{"RestoreInTheLastMessagePass", Step::Restore, Moment::InTheLastMessagePass}),
    [](const ::testing::TestParamInfo<CancelCase>& info) { return info.param.name; });

// A front end may end the wait through Cancelled() without the user (the command line's --wait
// deadline falling due, its port search); once the device has answered, only a Cancel the user
// pressed ends the step.
class WaitEndingProgress : public platform::ScriptedProgress {
 public:
  bool Cancelled() const override { return true; }
  bool CancelPressed() const override { return cancelled; }
};

TEST_F(StepFixture, AnsweredWaitEndsOnlyForACancelTheUserPressed) {
  for (const bool pressed : {false, true}) {
    SCOPED_TRACE(pressed ? "pressed" : "wait's own end");
    MakeDevice();
    link->SetActive(true);
    WaitEndingProgress progress;
    progress.cancelled = pressed;
    EXPECT_EQ(boot::WaitForBootloader(*link, progress, messages, clock).has_value(), !pressed);
    EXPECT_EQ(boot::HideCancelUnlessPressed(progress), !pressed);
    EXPECT_EQ(Commands(), std::vector<int>{1});
  }
}

}  // namespace

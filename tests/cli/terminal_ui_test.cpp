// The terminal user interface: what a step's progress window and boxes print, byte for byte, on a
// terminal and elsewhere; answers to a confirmation; Cancel as the interrupt.

#include "terminal_ui.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "terminal_question.h"

namespace {

// A message stream in memory.
class Captured {
 public:
  Captured() : file_(open_memstream(&buffer_, &size_)) {}
  ~Captured() {
    std::fclose(file_);
    std::free(buffer_);
  }
  Captured(const Captured&) = delete;
  Captured& operator=(const Captured&) = delete;

  std::FILE* File() { return file_; }
  std::string Text() {
    std::fflush(file_);
    return std::string(buffer_, size_);
  }

 private:
  char* buffer_ = nullptr;
  size_t size_ = 0;
  std::FILE* file_;
};

cli::TerminalUiSetup SetupOn(Captured& out, bool terminal) {
  cli::TerminalUiSetup setup;
  setup.messages = out.File();
  setup.messagesOnTerminal = terminal;
  setup.terminalColumns = 28;  // a gauge of 20 characters
  return setup;
}

// The progress window of an upload of 8 blocks, as boot::Upload drives it.
void DriveUploadProgress(platform::UserInterface& ui) {
  auto progress = ui.CreateProgress();
  progress->SetCancelVisible(true);
  progress->SetLabel("Переподключите питание МК");
  progress->SetGaugeVisible(false);
  progress->SetLabel("");
  progress->SetLabel("Загрузка прошивки...");
  progress->SetProgress(0);
  progress->SetGaugeVisible(true);
  progress->SetCancelVisible(false);
  progress->SetProgress(12);
  progress->SetProgress(12);
  progress->SetProgress(100);
}

TEST(TerminalUi, ElsewhereEachTextAndEachNewPercentageIsALine) {
  Captured out;
  cli::TerminalUi ui(SetupOn(out, false));
  DriveUploadProgress(ui);
  EXPECT_EQ(out.Text(),
            "Переподключите питание МК\n"
            "Загрузка прошивки...\n"
            "0%\n12%\n100%\n");
}

TEST(TerminalUi, OnATerminalTheGaugeIsRedrawnInPlaceAndTheWaitSaysHowToEndIt) {
  Captured out;
  cli::TerminalUi ui(SetupOn(out, true));
  DriveUploadProgress(ui);
  EXPECT_EQ(out.Text(),
            "Переподключите питание МК (Ctrl-C — отмена)\n"
            "Загрузка прошивки...\n"
            "\r[--------------------]   0%"
            "\r[##------------------]  12%"
            "\r[####################] 100%\n");
}

TEST(TerminalUi, MessageAfterAGaugeStartsOnALineOfItsOwn) {
  Captured out;
  cli::TerminalUi ui(SetupOn(out, true));
  auto progress = ui.CreateProgress();
  progress->SetLabel("Чтение настроек...");
  progress->SetGaugeVisible(true);
  progress->SetProgress(50);
  ui.ShowError("RS232. Нет связи. Проверьте правильность соединения PC и устройства.");
  EXPECT_EQ(out.Text(),
            "Чтение настроек...\n"
            "\r[--------------------]   0%"
            "\r[##########----------]  50%\n"
            "RS232. Нет связи. Проверьте правильность соединения PC и устройства.\n");
}

TEST(TerminalUi, ANewTextPrintsItsGaugeAfresh) {
  Captured out;
  cli::TerminalUi ui(SetupOn(out, false));
  auto progress = ui.CreateProgress();
  progress->SetLabel("Чтение FAT...");
  progress->SetProgress(0);
  progress->SetGaugeVisible(true);
  progress->SetProgress(100);
  progress->SetLabel("Запись настроек...");
  progress->SetProgress(0);
  progress->SetProgress(12);
  EXPECT_EQ(out.Text(), "Чтение FAT...\n0%\n100%\nЗапись настроек...\n0%\n12%\n");
  EXPECT_EQ(ui.LastLabel(), "Запись настроек...");
}

TEST(TerminalUi, CancelIsTheInterruptAndItsButtonIsKnownUntilTheWindowGoes) {
  Captured out;
  bool interrupted = false;
  cli::TerminalUiSetup setup = SetupOn(out, false);
  setup.interrupted = [&interrupted] { return interrupted; };
  cli::TerminalUi ui(setup);
  {
    auto progress = ui.CreateProgress();
    progress->SetCancelVisible(true);
    EXPECT_TRUE(ui.CancelShown());
    EXPECT_FALSE(progress->Cancelled());
    interrupted = true;
    EXPECT_TRUE(progress->Cancelled());
    progress->SetCancelVisible(false);
    EXPECT_FALSE(ui.CancelShown());
    progress->SetCancelVisible(true);
  }
  EXPECT_FALSE(ui.CancelShown());
}

TEST(TerminalUi, AssumedYesAnswersWithoutAskingAndSaysSo) {
  Captured out;
  cli::TerminalUiSetup setup = SetupOn(out, false);
  setup.assumeYes = true;
  setup.ask = [](const std::string&) -> std::optional<bool> {
    ADD_FAILURE() << "asked although --yes was given";
    return false;
  };
  cli::TerminalUi ui(setup);
  EXPECT_EQ(ui.AskConfirmation("Вопрос?"), platform::kAnswerYes);
  EXPECT_EQ(out.Text(), "Вопрос?\nОтвет: да (--yes).\n");
}

struct AskCase {
  std::optional<bool> typed;
  int answer;
};

class TerminalUiAsks : public ::testing::TestWithParam<AskCase> {};

TEST_P(TerminalUiAsks, OnlyAYesIsYes) {
  Captured out;
  cli::TerminalUiSetup setup = SetupOn(out, false);
  std::string asked;
  setup.ask = [&asked](const std::string& question) {
    asked = question;
    return GetParam().typed;
  };
  cli::TerminalUi ui(setup);
  EXPECT_EQ(ui.AskConfirmation("Вопрос?"), GetParam().answer);
  EXPECT_EQ(asked, "Вопрос?");
  EXPECT_EQ(ui.LastAnswer(), GetParam().answer == platform::kAnswerYes);
}

INSTANTIATE_TEST_SUITE_P(Cases, TerminalUiAsks,
                         ::testing::Values(AskCase{true, platform::kAnswerYes},
                                           AskCase{false, platform::kAnswerNo},
                                           AskCase{std::nullopt, platform::kAnswerNo}));

TEST(TerminalUi, FileDialogGivesTheFileOfTheCommandLine) {
  Captured out;
  cli::TerminalUi ui(SetupOn(out, false));
  EXPECT_EQ(ui.ChooseFile(platform::FileKind::Firmware), std::nullopt);
  ui.SetChosenFile("/tmp/a.rom");
  EXPECT_EQ(ui.ChooseFile(platform::FileKind::Firmware), "/tmp/a.rom");
}

struct AnswerCase {
  const char* typed;
  std::optional<bool> answer;
};

class TypedAnswer : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(TypedAnswer, IsUnderstood) {
  EXPECT_EQ(cli::ParseAnswer(GetParam().typed), GetParam().answer);
}

INSTANTIATE_TEST_SUITE_P(Cases, TypedAnswer,
                         ::testing::Values(AnswerCase{"y", true}, AnswerCase{" YES ", true},
                                           AnswerCase{"да", true}, AnswerCase{"Д", true},
                                           AnswerCase{"n", false}, AnswerCase{"No", false},
                                           AnswerCase{"нет", false}, AnswerCase{"Н\r", false},
                                           AnswerCase{"", std::nullopt},
                                           AnswerCase{"yep", std::nullopt},
                                           AnswerCase{"y n", std::nullopt}));

}  // namespace

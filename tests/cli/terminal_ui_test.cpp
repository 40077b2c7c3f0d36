// The terminal user interface: what a step's progress window and boxes print, byte for byte, on a
// terminal and elsewhere; answers to a confirmation; Cancel as the interrupt.

#include "terminal/terminal_ui.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <sstream>

#include "captured.h"
#include "file_source.h"
#include "scripted_ui.h"
#include "terminal/terminal_question.h"

namespace {

// The full gauge line is 27 characters: two brackets, 20 cells and a five-character percentage.
cli::TerminalUiSetup SetupOn(Captured& out, bool terminal) {
  cli::TerminalUiSetup setup;
  setup.messages = out.File();
  setup.messagesOnTerminal = terminal;
  setup.terminalColumns = 28;  // a gauge of 20 characters
  return setup;
}

// The progress window of an upload of 8 blocks, as boot::Upload drives it.
void DriveUploadProgress(platform::UserInterface& ui) {
  // The calls follow the upload: cancel is shown while the device is awaited, then the label is
  // emptied, the upload label set and the gauge shown at 0 with cancel hidden. 12 is sent twice to
  // check that a repeat prints nothing.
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

// The empty label and the hidden gauge print nothing, and the repeated 12 prints once.
TEST(TerminalUi, ElsewhereEachTextAndEachNewPercentageIsALine) {
  Captured out;
  cli::TerminalUi ui(SetupOn(out, false));
  DriveUploadProgress(ui);
  EXPECT_EQ(out.Text(),
            "Переподключите питание МК\n"
            "Загрузка прошивки...\n"
            "0%\n12%\n100%\n");
}

// A label shown while cancel is visible gets the Ctrl-C hint. Each redraw starts with \r and pads
// the percentage to three columns. 12% fills 2 of the 20 cells, and 100% ends the line.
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

// Making the gauge visible draws it at 0% before any value arrives. 50% fills 10 cells. ShowError
// first ends the open gauge line, so the error starts on a line of its own.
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

// Off a terminal, the gauge's current value is printed once it is made visible. After the new
// label, the still-visible gauge prints each new percentage again, and LastLabel keeps the latest
// label.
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

// The interrupted callback is read each time Cancelled is called, so it turns true without any
// other call. CancelShown follows SetCancelVisible and becomes false once the window is destroyed,
// even though cancel was last made visible.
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

// Under quiet, only ShowError and SayAfterInterrupt print, and the interrupt text comes after an
// empty line. LastError then holds the interrupt text rather than the earlier error.
TEST(TerminalUi, QuietShowsOnlyErrorsAndWhatAnInterruptLeftUnfinished) {
  Captured out;
  cli::TerminalUiSetup setup = SetupOn(out, true);
  setup.quiet = true;
  cli::TerminalUi ui(setup);
  DriveUploadProgress(ui);
  ui.Say("Порт /dev/ttyACM0");
  ui.ShowInformation("Загрузка окончена.");
  ui.ShowError("RS232. Ошибка обмена.(0)");
  ui.SayAfterInterrupt("Прервано.");
  EXPECT_EQ(out.Text(), "RS232. Ошибка обмена.(0)\n\nПрервано.\n");
  EXPECT_EQ(ui.LastError(), "Прервано.");
}

// Every JSON line must parse as an object carrying the log's port. Labels become "step" events,
// without the hint and without the empty label. Each new percentage is a "progress" event, the
// assumed answer a "question", and ShowError a "message" whose level is error.
TEST(TerminalUi, JsonGivesOneObjectPerLineForEveryTextGaugeAndAnswer) {
  Captured out;
  Captured json;
  cli::TerminalUiSetup setup = SetupOn(out, false);
  setup.json = cli::JsonLog(json.File(), "/dev/ttyACM1");
  setup.assumeYes = true;
  cli::TerminalUi ui(setup);
  DriveUploadProgress(ui);
  ui.AskConfirmation("Вопрос?");
  ui.ShowError("Сбой.");

  std::vector<QJsonObject> lines;
  std::istringstream text(json.Text());
  for (std::string line; std::getline(text, line);) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(line), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << line;
    ASSERT_TRUE(doc.isObject()) << line;
    EXPECT_EQ(doc.object().value("port").toString(), "/dev/ttyACM1") << line;
    lines.push_back(doc.object());
  }
  // Each object is reduced to its event kind and the one field that matters for that kind, so the
  // sequence can be compared as a whole.
  std::vector<std::string> summary;
  for (const QJsonObject& o : lines) {
    const std::string event = o.value("event").toString().toStdString();
    if (event == "progress") {
      summary.push_back("progress " + std::to_string(o.value("percent").toInt()));
    } else if (event == "message") {
      summary.push_back(o.value("level").toString().toStdString() + " " +
                        o.value("text").toString().toStdString());
    } else if (event == "question") {
      summary.push_back("question " + o.value("answer").toString().toStdString());
    } else {
      summary.push_back(event + " " + o.value("text").toString().toStdString());
    }
  }
  EXPECT_EQ(summary,
            (std::vector<std::string>{"step Переподключите питание МК", "step Загрузка прошивки...",
                                      "progress 0", "progress 12", "progress 100", "question yes",
                                      "error Сбой."}));
}

// With cancel visible, the reconnection label puts the window in the wait phase, and there
// Cancelled returns what the wait pass gives. Once another label is set, Cancelled is false and
// the pass is not called, so it runs once.
TEST(TerminalUi, WaitPassIsAskedOnlyWhileTheWindowWaitsForTheDevice) {
  Captured out;
  cli::TerminalUi ui(SetupOn(out, false));
  int passes = 0;
  ui.SetWaitPass([&passes] {
    ++passes;
    return true;
  });
  auto progress = ui.CreateProgress();
  progress->SetCancelVisible(true);
  progress->SetLabel("Переподключите питание МК");
  EXPECT_TRUE(ui.InWaitPhase());
  EXPECT_TRUE(progress->Cancelled());
  progress->SetLabel("Определение версии МК...");
  EXPECT_FALSE(ui.InWaitPhase());
  EXPECT_FALSE(progress->Cancelled());
  EXPECT_EQ(passes, 1);
}

// With assumeYes, the ask callback must never run. The question is printed, followed by a line
// naming --yes as the source of the answer.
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

// typed is what the ask callback returns, with nullopt for no usable answer.
struct AskCase {
  std::optional<bool> typed;
  int answer;
};

class TerminalUiAsks : public ::testing::TestWithParam<AskCase> {};

// Only true gives kAnswerYes; false and nullopt both give kAnswerNo. LastAnswer records whether
// the answer was yes, and the question reaches the callback unchanged.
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

// A firmware file is never chosen here; ChooseFile gives nullopt.
TEST(TerminalUi, HasNoFileDialog) {
  Captured out;
  cli::TerminalUi ui(SetupOn(out, false));
  EXPECT_EQ(ui.ChooseFile(platform::FileKind::Firmware), std::nullopt);
}

// The command line's file source: the bytes read when the command line checked the file, handed
// over once, with their digest; the path is not opened again.
TEST(GivenFileSource, HandsOverTheBytesReadBeforeOnceWithoutOpeningThePath) {
  // The path does not exist, so success shows it is never opened. The bytes come back as given,
  // with a size of 3 and their lowercase hex SHA-256. A second Choose, like a source built empty,
  // gives nullopt.
  platform::GivenFileSource files("/nonexistent/a.rom", {1, 2, 3});
  const std::optional<platform::ChosenFile> chosen = files.Choose(platform::FileKind::Firmware, 10);
  ASSERT_TRUE(chosen);
  EXPECT_EQ(chosen->path, "/nonexistent/a.rom");
  EXPECT_TRUE(chosen->refusal.empty());
  EXPECT_EQ(chosen->bytes, (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(chosen->digest.size, 3u);
  EXPECT_EQ(chosen->digest.sha256,
            "039058c6f2c0cb492c533b0a4d14ef77cc0f78abccced5287d84a1a2011cfb81");
  EXPECT_EQ(files.Choose(platform::FileKind::Firmware, 10), std::nullopt);
  EXPECT_EQ(platform::GivenFileSource().Choose(platform::FileKind::Settings, 10), std::nullopt);
}

// The window's file source: the dialog's file read once, or the reason it cannot be.
TEST(DialogFileSource, ReadsTheChosenFileOrSaysWhyNot) {
  // With no queued choice, ScriptedUi's dialog acts as closed. A queued path that cannot be read
  // gives a ChosenFile that carries a refusal, not nullopt.
  platform::ScriptedUi ui;
  platform::DialogFileSource files(ui);
  EXPECT_EQ(files.Choose(platform::FileKind::Firmware, 10), std::nullopt);  // dialog closed
  ui.fileChoices.push_back("/nonexistent/b.rom");
  const std::optional<platform::ChosenFile> missing =
      files.Choose(platform::FileKind::Firmware, 10);
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->refusal, "Не могу прочитать файл /nonexistent/b.rom (нет такого файла).");
}

struct AnswerCase {
  const char* typed;
  std::optional<bool> answer;
};

class TypedAnswer : public ::testing::TestWithParam<AnswerCase> {};

// ParseAnswer ignores case and surrounding spaces or a CR. It accepts y, yes, да, Д as yes and n,
// no, нет, Н as no. The empty text, other words and two words give nullopt.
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

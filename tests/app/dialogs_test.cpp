// The port-number, baud-rate and line-type dialogs.

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QCompleter>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include "DL_RS232_SetBR.h"
#include "DL_RS232_SetNum.h"
#include "DL_RS232_SetType.h"
#include "form_rig.h"
#include "modal_driver.h"
#include "qt_user_interface.h"

namespace apptest {
namespace {

// Three entries in list order, each with its device path; the third is the longest, so the width
// check in Layout measures against it.
const std::vector<std::string> kEntries{"COM1 (/dev/ttyACM0)", "COM4 (/dev/ttyACM3)",
                                        "COM12 (/dev/ttyUSB3)"};

TEST(PortNumberDialog, Layout) {
  app::TDL_RS232_SetNumDlg dialog;
  EXPECT_EQ(dialog.windowTitle().toStdString(), "Выбор номера порта");
  EXPECT_EQ(dialog.Label1->text().toStdString(), "Выберите последовательный порт");
  EXPECT_EQ(dialog.Label1->pos(), QPoint(8, 8));
  EXPECT_EQ(dialog.PCB->pos(), QPoint(224, 8));
  EXPECT_FALSE(dialog.PCB->isEditable());
  EXPECT_EQ(dialog.PCB->count(), 0);
  EXPECT_EQ(dialog.focusWidget(), dialog.PCB);
  EXPECT_EQ(dialog.OKBtn->text().toStdString(), "OK");
  EXPECT_TRUE(dialog.OKBtn->isDefault());
  EXPECT_EQ(dialog.CancelBtn->text().toStdString(), "Cancel");
  EXPECT_EQ(dialog.OKBtn->size(), QSize(80, 27));
  EXPECT_EQ(dialog.CancelBtn->size(), QSize(80, 27));
  // Minimum equal to maximum means the dialog has a fixed size and cannot be resized.
  EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());
  EXPECT_FALSE(dialog.windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_FALSE(dialog.windowFlags() & Qt::WindowMinimizeButtonHint);
  // Wide enough to read an entry with its device path.
  dialog.SetEntries(kEntries, 2);
  // The longest entry is measured in the combo box's own font, so the box must be at least that
  // many pixels wide to show it whole.
  const QFontMetrics metrics(dialog.PCB->font());
  EXPECT_GE(dialog.PCB->width(), metrics.horizontalAdvance(QString::fromStdString(kEntries[2])));
  // The Cancel button must end inside the dialog, the label's text must fit its label, and the
  // label must end before the combo box begins.
  EXPECT_LE(dialog.CancelBtn->geometry().right(), dialog.width());
  EXPECT_LE(metrics.horizontalAdvance(dialog.Label1->text()), dialog.Label1->width());
  EXPECT_LE(dialog.Label1->geometry().right(), dialog.PCB->x());
}

// One run of the port dialog: `selected` is passed to ChoosePort as the preselected index, `act`
// drives the open dialog, and `expected` is what ChoosePort must return.
struct PortCase {
  const char* name;
  int selected;
  std::function<void(app::TDL_RS232_SetNumDlg*)> act;
  std::optional<int> expected;
};

class PortDialogAnswer : public ::testing::TestWithParam<PortCase> {};

// Inside the WhenModal callback the combo box's items and current index are read before `act`
// runs, so the test also checks what ChoosePort put into the dialog, not only its answer.
TEST_P(PortDialogAnswer, GivesTheIndexChosenWithOk) {
  app::QtUserInterface ui;
  std::vector<std::string> items;
  // Starts at -2, which is neither a valid index nor the -1 of "no selection", so a callback that
  // never ran cannot pass for either.
  int preselected = -2;
  WhenModal<app::TDL_RS232_SetNumDlg>([&](app::TDL_RS232_SetNumDlg* dialog) {
    for (int i = 0; i < dialog->PCB->count(); ++i)
      items.push_back(dialog->PCB->itemText(i).toStdString());
    preselected = dialog->PCB->currentIndex();
    GetParam().act(dialog);
  });
  // ChoosePort must fill the combo box with the entries in the same order and preselect
  // `selected`.
  EXPECT_EQ(ui.ChoosePort(kEntries, GetParam().selected), GetParam().expected);
  EXPECT_EQ(items, kEntries);
  EXPECT_EQ(preselected, GetParam().selected);
}

// OK after moving to index 2 gives 2; Return presses the default OK button and keeps the
// preselected 1; Cancel and Esc give nothing; OK with -1 preselected gives nothing, as the
// interface promises.
INSTANTIATE_TEST_SUITE_P(
    Answers, PortDialogAnswer,
    ::testing::Values(
        PortCase{"OtherEntryAndOk", 1,
                 [](app::TDL_RS232_SetNumDlg* d) {
                   d->PCB->setCurrentIndex(2);
                   d->OKBtn->click();
                 },
                 2},
        PortCase{"EnterKeepsTheSelection", 1,
                 [](app::TDL_RS232_SetNumDlg* d) { QTest::keyClick(d, Qt::Key_Return); }, 1},
        PortCase{"Cancel", 1, [](app::TDL_RS232_SetNumDlg* d) { d->CancelBtn->click(); },
                 std::nullopt},
        PortCase{"Esc", 0, [](app::TDL_RS232_SetNumDlg* d) { QTest::keyClick(d, Qt::Key_Escape); },
                 std::nullopt},
        PortCase{"OkWithNothingSelected", -1,
                 [](app::TDL_RS232_SetNumDlg* d) { d->OKBtn->click(); }, std::nullopt}),
    [](const ::testing::TestParamInfo<PortCase>& info) { return info.param.name; });

// Fixed geometry of the baud-rate dialog; the spin box covers 110 to 921600 baud in steps of 10
// and starts at its lowest value.
TEST(BaudRateDialog, LayoutAndLimits) {
  app::TDL_RS232_SetBRDlg dialog;
  EXPECT_EQ(dialog.windowTitle().toStdString(), "Выбор скорости обмена СОМ-порта");
  EXPECT_EQ(dialog.size(), QSize(301, 89));
  EXPECT_EQ(dialog.Label2->text().toStdString(), "Скорость обмена, бод");
  EXPECT_EQ(dialog.Label2->pos(), QPoint(8, 16));
  EXPECT_LE(QFontMetrics(dialog.Label2->font()).horizontalAdvance(dialog.Label2->text()),
            dialog.Label2->width());
  EXPECT_EQ(dialog.BSE->geometry(), QRect(192, 12, 97, 21));
  EXPECT_TRUE(dialog.BSE->alignment() & Qt::AlignRight);
  EXPECT_EQ(dialog.BSE->minimum(), 110);
  EXPECT_EQ(dialog.BSE->maximum(), 921600);
  EXPECT_EQ(dialog.BSE->singleStep(), 10);
  EXPECT_EQ(dialog.BSE->value(), 110);
  EXPECT_EQ(dialog.OKBtn->geometry(), QRect(8, 48, 80, 27));
  EXPECT_EQ(dialog.CancelBtn->geometry(), QRect(108, 48, 80, 27));
  EXPECT_EQ(dialog.HelpBtn->geometry(), QRect(208, 48, 80, 27));
  EXPECT_EQ(dialog.OKBtn->text().toStdString(), "OK");
  EXPECT_EQ(dialog.CancelBtn->text().toStdString(), "Cancel");
  EXPECT_EQ(dialog.HelpBtn->text().toStdString(), "Help");
}

// One spin-box case: `start` is set first, then `typed` if it is not 0, then `steps` arrow steps;
// `expected` is the value left at the end.
struct SpinCase {
  const char* name;
  int start;
  int steps;  // arrow presses, negative for down
  int typed;  // set as typed text, 0 for none
  int expected;
};

class BaudSpin : public ::testing::TestWithParam<SpinCase> {};

// QSpinBox clamps both setValue and stepBy to its range. For example 921590 + 3 × 10 = 921620 is
// clamped to 921600, and 120 − 5 × 10 = 70 is raised to 110.
TEST_P(BaudSpin, StaysWithinTheLimitsAndStepsByTen) {
  app::TDL_RS232_SetBRDlg dialog;
  dialog.BSE->setValue(GetParam().start);
  // The typed value goes in through setValue, so these cases test range clamping rather than the
  // text validator.
  if (GetParam().typed != 0) dialog.BSE->setValue(GetParam().typed);
  dialog.BSE->stepBy(GetParam().steps);
  EXPECT_EQ(dialog.BSE->value(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Values, BaudSpin,
                         ::testing::Values(SpinCase{"UpOnce", 19200, 1, 0, 19210},
                                           SpinCase{"DownTwice", 19200, -2, 0, 19180},
                                           SpinCase{"NotBelowLowest", 120, -5, 0, 110},
                                           SpinCase{"NotAboveHighest", 921590, 3, 0, 921600},
                                           SpinCase{"TypedTooLow", 19200, 0, 50, 110},
                                           SpinCase{"TypedTooHigh", 19200, 0, 1000000, 921600}),
                         [](const ::testing::TestParamInfo<SpinCase>& info) {
                           return info.param.name;
                         });

// ChooseBaudRate must open the dialog at the current rate (19200) and return the confirmed value,
// here 57600, as a double.
TEST(BaudRateDialog, OffersTheCurrentRateAndGivesTheOneConfirmed) {
  app::QtUserInterface ui;
  int offered = 0;
  WhenModal<app::TDL_RS232_SetBRDlg>([&](app::TDL_RS232_SetBRDlg* dialog) {
    offered = dialog->BSE->value();
    dialog->BSE->setValue(57600);
    dialog->OKBtn->click();
  });
  EXPECT_EQ(ui.ChooseBaudRate(19200), std::optional<double>(57600));
  EXPECT_EQ(offered, 19200);

  // Each modal dialog needs its own WhenModal, so the second call gets a callback that presses
  // Cancel, and ChooseBaudRate must then return nothing.
  WhenModal<app::TDL_RS232_SetBRDlg>(
      [](app::TDL_RS232_SetBRDlg* dialog) { dialog->CancelBtn->click(); });
  EXPECT_EQ(ui.ChooseBaudRate(19200), std::nullopt);
}

// Help opens a message box on top of the dialog; the callback closes it with its first button, and
// its text must name the highest rate, 921600.
TEST(BaudRateDialog, HelpShowsAnExplanationAndReturnsToTheDialog) {
  app::TDL_RS232_SetBRDlg dialog;
  std::string helpText;
  WhenModal<QMessageBox>([&](QMessageBox* box) {
    helpText = box->text().toStdString();
    box->buttons().front()->click();
  });
  dialog.HelpBtn->click();
  EXPECT_NE(helpText.find("921600"), std::string::npos) << helpText;
}

// The three line types must be listed in this order, and the list must not accept typed text.
TEST(LineTypeDialog, NamesTheThreeModesInOrder) {
  app::TDL_RS232_SetTypeDlg dialog;
  ASSERT_EQ(dialog.LineTypeCB->count(), 3);
  EXPECT_EQ(dialog.LineTypeCB->itemText(0).toStdString(), "RS232");
  EXPECT_EQ(dialog.LineTypeCB->itemText(1).toStdString(), "RS422 (RS485 без эха запроса)");
  EXPECT_EQ(dialog.LineTypeCB->itemText(2).toStdString(), "RS485 с эхом запроса");
  EXPECT_FALSE(dialog.LineTypeCB->isEditable());
  WhenModal<app::TDL_RS232_SetTypeDlg>([](app::TDL_RS232_SetTypeDlg* d) {
    d->LineTypeCB->setCurrentIndex(1);
    d->OKBtn->click();
  });
  // The index chosen before OK (1) is returned, not the 2 passed to Choose.
  EXPECT_EQ(dialog.Choose(2), std::optional<int>(1));
}

// One file choice: `file` is created empty in the program folder, and `accept` says whether the
// dialog is accepted or rejected.
struct FileCase {
  const char* name;
  platform::FileKind kind;
  const char* file;
  bool accept;
};

class FileChoice : public ::testing::TestWithParam<FileCase> {};

// The interface is given the main window's two open dialogs, and ChooseFile must use OpenDialog1
// for firmware and OpenDialog2 for settings.
TEST_P(FileChoice, UsesTheMainWindowsDialogOfTheKind) {
  FormRig rig;
  app::TMainForm form(rig.context);
  app::QtUserInterface ui;
  ui.SetFileDialogs(form.OpenDialog1, form.OpenDialog2);
  // The file must exist because the dialogs accept only an existing file.
  const QString file = QDir(QString::fromStdString(rig.ProgramDir())).filePath(GetParam().file);
  {
    // The inner scope closes the QFile, so the empty file is on disk before the dialog opens.
    QFile made(file);
    ASSERT_TRUE(made.open(QIODevice::WriteOnly));
  }
  QFileDialog* used = nullptr;
  WhenModal<QFileDialog>([&](QFileDialog* dialog) {
    used = dialog;
    // The dialog's directory is set to the file's folder before the file is selected, so the
    // selection points into that folder.
    dialog->setDirectory(QFileInfo(file).absolutePath());
    dialog->selectFile(file);
    // QFileDialog's own accept() checks the selection, as the Open button does.
    QDialog* asDialog = dialog;
    GetParam().accept ? asDialog->accept() : asDialog->reject();
  });
  const std::optional<std::string> chosen = ui.ChooseFile(GetParam().kind);
  EXPECT_EQ(used,
            GetParam().kind == platform::FileKind::Firmware ? form.OpenDialog1 : form.OpenDialog2);
  if (GetParam().accept) {
    // An accepted choice comes back as the full path of the created file.
    EXPECT_EQ(chosen, file.toStdString());
  } else {
    EXPECT_EQ(chosen, std::nullopt);
  }
}

// One accepted case for each kind, and one rejected firmware choice that must return nothing.
INSTANTIATE_TEST_SUITE_P(
    Kinds, FileChoice,
    ::testing::Values(FileCase{"Firmware", platform::FileKind::Firmware, "new.rom", true},
                      FileCase{"Settings", platform::FileKind::Settings, "saved.brev", true},
                      FileCase{"Cancelled", platform::FileKind::Firmware, "new.rom", false}),
    [](const ::testing::TestParamInfo<FileCase>& info) { return info.param.name; });

// The progress window stays on top; the step's file dialog belongs to it while it runs, so that
// the window manager keeps the dialog in front, and goes back to the main window afterwards. A
// completion list left open when the dialog closes goes with it.
TEST(FileChoiceDuringAStep, DialogBelongsToTheProgressWindowAndLeavesNoCompletionListBehind) {
  FormRig rig;
  app::TMainForm form(rig.context);
  app::QtUserInterface ui;
  ui.SetMainWindow(&form);
  ui.SetFileDialogs(form.OpenDialog1, form.OpenDialog2);
  // The progress window is kept alive across ChooseFile, so it is the window the dialog should
  // belong to.
  const std::unique_ptr<platform::Progress> progress = ui.CreateProgress();
  QWidget* parentWhileOpen = nullptr;
  QWidget* list = nullptr;
  WhenModal<QFileDialog>([&](QFileDialog* dialog) {
    parentWhileOpen = dialog->parentWidget();
    // The dialog's completer popup is shown by hand. If the dialog has no completer, `list` stays
    // null and the assertion below fails.
    const QList<QCompleter*> completers = dialog->findChildren<QCompleter*>();
    if (!completers.isEmpty()) {
      list = completers.front()->popup();
      list->show();  // as typing a path shows it
    }
    QDialog* asDialog = dialog;
    asDialog->reject();
  });
  EXPECT_EQ(ui.ChooseFile(platform::FileKind::Firmware), std::nullopt);
  ASSERT_NE(parentWhileOpen, nullptr);
  // While the dialog is open, its parent must be a visible window that stays on top.
  EXPECT_TRUE(parentWhileOpen->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_TRUE(parentWhileOpen->isVisible());
  // After ChooseFile returns, the dialog must belong to the main window again.
  EXPECT_EQ(form.OpenDialog1->parentWidget(), &form);
  ASSERT_NE(list, nullptr);
  // The completion list shown during the dialog must have been hidden when the dialog closed.
  EXPECT_FALSE(list->isVisible());
}

}  // namespace
}  // namespace apptest

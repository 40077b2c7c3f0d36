// Qt's own texts in Russian: the file dialogs (and what else Qt draws itself) speak the window's
// language once qtbase_ru is loaded; every text the window sets itself stays as it was, English
// titles and buttons included.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTranslator>
#include <memory>

#include "DL_RS232_SetNum.h"
#include "Progress.h"
#include "form_rig.h"
#include "message_boxes.h"
#include "modal_driver.h"
#include "qt_translations.h"
#include "temp_dir.h"

namespace apptest {
namespace {

// Qt's Russian texts for the length of one test.
class RussianQt : public ::testing::Test {
 protected:
  // Installs Qt's Russian translator on the running application; a null result fails the test and
  // names the translations folder that was searched.
  void SetUp() override {
    translator_ = app::InstallQtTranslations(*QCoreApplication::instance());
    ASSERT_NE(translator_, nullptr)
        << "qtbase_ru.qm is missing from "
        << QLibraryInfo::path(QLibraryInfo::TranslationsPath).toStdString()
        << ": install the Debian package qt6-translations-l10n";
  }
  // Removes the translator before deleting it, and only if it was installed, so later tests such
  // as AFolderWithoutThemLeavesQtInEnglish see Qt's English texts again.
  void TearDown() override {
    if (translator_) {
      QCoreApplication::removeTranslator(translator_);
      delete translator_;
    }
  }

 private:
  QTranslator* translator_ = nullptr;
};

// Returns a placeholder when the dialog has no button box or the box lacks that button, so the
// difference shows up in the compared string instead of as a null dereference.
QString ButtonText(QFileDialog& dialog, QDialogButtonBox::StandardButton which) {
  QDialogButtonBox* box = dialog.findChild<QDialogButtonBox*>();
  if (!box || !box->button(which)) return QStringLiteral("<no button>");
  return box->button(which)->text();
}

// Joins the title, the Open and Cancel buttons and three labels found by object name with " | ". A
// missing label becomes "<no label>", so the whole dialog is checked with one string comparison.
std::string Seen(QFileDialog& dialog) {
  std::string seen = dialog.windowTitle().toStdString() + " | " +
                     ButtonText(dialog, QDialogButtonBox::Open).toStdString() + " | " +
                     ButtonText(dialog, QDialogButtonBox::Cancel).toStdString();
  for (const char* name : {"lookInLabel", "fileNameLabel", "fileTypeLabel"}) {
    const QLabel* label = dialog.findChild<QLabel*>(QString::fromLatin1(name));
    seen += " | " + (label ? label->text().toStdString() : std::string("<no label>"));
  }
  return seen;
}

TEST_F(RussianQt, TheFileDialogsSpeakRussian) {
  FormRig rig;
  app::TMainForm form(rig.context);
  // Both of the window's file dialogs are checked. For each one, the callback registered before
  // exec records the texts and rejects the dialog, so exec returns.
  for (QFileDialog* dialog : {form.OpenDialog1, form.OpenDialog2}) {
    std::string seen;
    WhenModal<QFileDialog>([&seen](QFileDialog* shown) {
      seen = Seen(*shown);
      shown->reject();
    });
    dialog->exec();
    EXPECT_EQ(seen, "Открыть | &Открыть | Отмена | Перейти к: | &Имя файла: | Типы файлов:")
        << dialog->objectName().toStdString();
  }
}

// What the window sets itself, with Qt's Russian texts loaded: as the window's users know it.
TEST_F(RussianQt, TheWindowsOwnTextsStayAsTheyAre) {
  FormRig rig;
  app::TMainForm& form = rig.Start();
  EXPECT_EQ(form.bGetParams->text().toStdString(), "Считать настройки из МК");
  EXPECT_EQ(form.bRS232->text().toStdString(), "Выбрать СОМ-порт");
  app::TProgressForm progress;
  EXPECT_EQ(progress.windowTitle().toStdString(), "Progress...");
  EXPECT_EQ(progress.BitBtn1->text().toStdString(), "Cancel");
  app::TDL_RS232_SetNumDlg ports(&form);
  EXPECT_EQ(ports.OKBtn->text().toStdString(), "OK");
  EXPECT_EQ(ports.CancelBtn->text().toStdString(), "Cancel");

  struct BoxCase {
    app::BoxKind kind;
    const char* seen;
  };
  // Each box kind is checked as "title:" followed by every button's text, with ampersands kept.
  // Titles and buttons stay in English even with the translator loaded.
  for (const BoxCase& c : {BoxCase{app::BoxKind::Error, "Error: OK"},
                           BoxCase{app::BoxKind::Information, "Information: OK"},
                           BoxCase{app::BoxKind::Confirm, "Confirm: &Yes &No"}}) {
    std::string seen;
    WhenModal<QMessageBox>([&seen](QMessageBox* box) {
      seen = box->windowTitle().toStdString() + ":";
      for (QAbstractButton* button : box->buttons()) seen += " " + button->text().toStdString();
      // Closing the box ends its modal loop, so ShowMessageBox returns and the loop can go on to
      // the next kind.
      box->close();
    });
    app::ShowMessageBox(&form, c.kind, QStringLiteral("текст"));
    EXPECT_EQ(seen, c.seen);
  }
}

// With a folder that has no translation files, InstallQtTranslations returns null and installs
// nothing, so a new file dialog's Cancel button stays in English.
TEST(QtTranslations, AFolderWithoutThemLeavesQtInEnglish) {
  TempDir empty;
  EXPECT_EQ(app::InstallQtTranslations(*QCoreApplication::instance(), empty.QtPath()), nullptr);
  QFileDialog dialog;
  EXPECT_EQ(ButtonText(dialog, QDialogButtonBox::Cancel).toStdString(), "Cancel");
}

}  // namespace
}  // namespace apptest

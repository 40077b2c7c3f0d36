// The main window's controls: places, texts, fonts and keyboard order.

#include <QCheckBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include "Main32.h"
#include "app_font.h"
#include "app_texts.h"
#include "logo_widget.h"
#include "open_dialogs.h"

namespace app {
namespace {

// The texts are stored as UTF-8, so each caption is decoded as UTF-8 here.
QString Text(const char* utf8) {
  return QString::fromUtf8(utf8);
}

// Gives a control its object name and geometry relative to its parent, and returns the same
// pointer with its own type so the caller can keep configuring it without a cast.
template <typename Control>
Control* Place(Control* control, const char* name, int left, int top, int width, int height) {
  control->setObjectName(QString::fromLatin1(name));
  control->setGeometry(left, top, width, height);
  return control;
}

// Bold push buttons that do not take the auto-default role.
QPushButton* MakeButton(QWidget* parent, const char* name, const char* text, int left, int top,
                        int width, int height) {
  auto* button = Place(new QPushButton(Text(text), parent), name, left, top, width, height);
  button->setFont(WindowFont(8, true));
  button->setAutoDefault(false);
  return button;
}

// A bold group box whose title is drawn by a style sheet, not by the platform style.
QGroupBox* MakeGroupBox(QWidget* parent, const char* name, const char* title, int left, int top,
                        int width, int height) {
  auto* box = Place(new QGroupBox(Text(title), parent), name, left, top, width, height);
  box->setFont(WindowFont(8, true));
  // The title sits on the frame's top line, as the layout expects: the controls inside begin
  // 16 pixels below the top, which a title drawn above the frame would crowd.
  box->setStyleSheet(QStringLiteral(
      "QGroupBox { border: 1px solid palette(mid); border-radius: 2px; margin-top: 6px; }"
      "QGroupBox::title { subcontrol-origin: margin; subcontrol-position: top left;"
      " left: 7px; padding: 0px 2px; }"));
  return box;
}

// The step texts: centred, word-wrapped, in the regular weight inside the bold group boxes.
QLabel* MakeLabel(QWidget* parent, const char* name, const char* text, int left, int top, int width,
                  int height) {
  auto* label = Place(new QLabel(Text(text), parent), name, left, top, width, height);
  label->setFont(WindowFont(8));
  label->setAlignment(Qt::AlignCenter);
  label->setWordWrap(true);
  return label;
}

}  // namespace

// Controls inside a group box are placed relative to that box: a label at 40 with width 313 in a
// 393-wide box leaves 40 pixels on each side, and a button at 8 with width 377 leaves 8.
void TMainForm::CreateControls() {
  // FormShow replaces this title with kTitle the first time the window is shown.
  setWindowTitle(Text(texts::kDesignedTitle));
  setFixedSize(kClientWidth, kClientHeight);
  setFont(WindowFont(8));

  // FormShow hides this checkbox and unchecks it, so it never shows on screen.
  cbAuto = Place(new QCheckBox(Text(texts::kAutoSearch), this), "cbAuto", 8, 8, 265, 17);
  cbAuto->setFont(WindowFont(8, true));
  cbAuto->setChecked(false);
  // FormShow replaces this caption with kChoosePort.
  bRS232 = MakeButton(this, "bRS232", texts::kChoosePortDesigned, 8, 32, 393, 25);

  GroupBox1 = MakeGroupBox(this, "GroupBox1", texts::kStep1, 8, 72, 393, 121);
  Label2 = MakeLabel(GroupBox1, "Label2", texts::kStep1Text, 40, 16, 313, 57);
  bGetParams = MakeButton(GroupBox1, "bGetParams", texts::kGetParams, 8, 80, 377, 25);

  GroupBox2 = MakeGroupBox(this, "GroupBox2", texts::kStep2, 408, 8, 393, 89);
  Label3 = MakeLabel(GroupBox2, "Label3", texts::kStep2Text, 40, 16, 313, 25);
  bLoadProg = MakeButton(GroupBox2, "bLoadProg", texts::kLoadProg, 8, 48, 377, 25);

  GroupBox4 = MakeGroupBox(this, "GroupBox4", texts::kStep3, 408, 112, 393, 81);
  Label1 = MakeLabel(GroupBox4, "Label1", texts::kStep3Text, 40, 16, 313, 25);
  bSetParams = MakeButton(GroupBox4, "bSetParams", texts::kSetParams, 8, 40, 377, 25);

  Image1 = Place(new LogoWidget(this), "Image1", 560, 200, 240, 40);

  // The memo stays hidden; it holds kMemo as text.
  Memo = Place(new QPlainTextEdit(Text(texts::kMemo), this), "Memo", 552, 176, 57, 17);
  Memo->setLineWrapMode(QPlainTextEdit::NoWrap);
  Memo->hide();

  // Keyboard order; hidden controls are skipped.
  QWidget::setTabOrder(bRS232, Memo);
  QWidget::setTabOrder(Memo, cbAuto);
  QWidget::setTabOrder(cbAuto, bGetParams);
  QWidget::setTabOrder(bGetParams, bLoadProg);
  QWidget::setTabOrder(bLoadProg, bSetParams);

  // Each dialog gets its own file filter here; FormShow sets the folders they open in, and
  // PreselectBackupOf chooses the file the second one preselects.
  OpenDialog1 = MakeOpenDialog(this, texts::kFirmwareFilter);
  OpenDialog1->setObjectName(QStringLiteral("OpenDialog1"));
  OpenDialog2 = MakeOpenDialog(this, texts::kSettingsFilter);
  OpenDialog2->setObjectName(QStringLiteral("OpenDialog2"));
}

}  // namespace app

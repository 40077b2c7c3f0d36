/*
 * Builds and runs one modal QMessageBox per call, with plain-text format so any markup in `text`
 * is shown as typed. The kind chooses the icon, the title and the buttons, and the button clicked
 * is turned back into an answer code.
 */
#include "message_boxes.h"

#include <QMessageBox>
#include <QPushButton>

#include "app_texts.h"
#include "user_interface.h"

namespace app {

int ShowMessageBox(QWidget* parent, BoxKind kind, const QString& text) {
  QMessageBox box(parent);
  box.setTextFormat(Qt::PlainText);
  box.setText(text);
  // Error and Information share one path with a single OK button that is both default and Esc, so
  // the box offers no choice and the result is a fixed 1.
  if (kind != BoxKind::Confirm) {
    const bool error = kind == BoxKind::Error;
    box.setIcon(error ? QMessageBox::Critical : QMessageBox::Information);
    box.setWindowTitle(QString::fromUtf8(error ? texts::kErrorTitle : texts::kInformationTitle));
    QPushButton* ok = box.addButton(QString::fromUtf8(texts::kOk), QMessageBox::AcceptRole);
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    box.exec();
    return 1;
  }
  box.setIcon(QMessageBox::Question);
  box.setWindowTitle(QString::fromUtf8(texts::kConfirmTitle));
  QPushButton* yes = box.addButton(QString::fromUtf8(texts::kYes), QMessageBox::YesRole);
  QPushButton* no = box.addButton(QString::fromUtf8(texts::kNo), QMessageBox::NoRole);
  box.setDefaultButton(yes);
  box.setEscapeButton(no);
  box.exec();
  // The clicked button is matched against the pointers that addButton returned, not against
  // standard button codes.
  if (box.clickedButton() == yes) return platform::kAnswerYes;
  if (box.clickedButton() == no) return platform::kAnswerNo;
  return kAnswerOther;
}

}  // namespace app

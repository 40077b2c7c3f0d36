/*
 * Fills a fixed-size dialog's list with three line-mode names in mode order, so that a list index
 * is the mode number. Choose preselects the given mode and returns the index confirmed with OK, or
 * nothing.
 */
#include "DL_RS232_SetType.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include "app_texts.h"

namespace app {

TDL_RS232_SetTypeDlg::TDL_RS232_SetTypeDlg(QWidget* parent)
    : FixedDialog(parent, texts::kLineTypeTitle, 337, 85),
      Label1(new QLabel(QString::fromUtf8(texts::kLineTypeLabel), this)),
      LineTypeCB(new QComboBox(this)),
      OKBtn(MakeOkButton(152, 48)),
      CancelBtn(MakeCancelButton(244, 48)) {
  Label1->setObjectName(QStringLiteral("Label1"));
  PlaceLabel(Label1, 8, 12, 121, 13);
  LineTypeCB->setObjectName(QStringLiteral("LineTypeCB"));
  LineTypeCB->setGeometry(136, 8, 193, 21);
  LineTypeCB->setEditable(false);
  for (const char* name : {texts::kLineMode0, texts::kLineMode1, texts::kLineMode2}) {
    LineTypeCB->addItem(QString::fromUtf8(name));
  }
  LineTypeCB->setCurrentIndex(0);
  LineTypeCB->setFocus();
}

std::optional<int> TDL_RS232_SetTypeDlg::Choose(int mode) {
  // An out-of-range mode such as -1 or 3 falls back to entry 0 rather than leaving no entry
  // selected.
  LineTypeCB->setCurrentIndex(mode >= 0 && mode < LineTypeCB->count() ? mode : 0);
  if (exec() != QDialog::Accepted) return std::nullopt;
  return LineTypeCB->currentIndex();
}

}  // namespace app

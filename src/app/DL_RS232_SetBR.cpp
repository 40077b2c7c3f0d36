/*
 * Builds a fixed-size baud-rate dialog whose spin box accepts only kLowestRate to kHighestRate in
 * steps of kStep, and runs it modally through Choose. Choose returns the spin box's value when the
 * dialog is accepted and nothing otherwise. The Help button opens a separate information box that
 * does not change the dialog's result.
 */
#include "DL_RS232_SetBR.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <cmath>

#include "app_texts.h"

namespace app {

TDL_RS232_SetBRDlg::TDL_RS232_SetBRDlg(QWidget* parent)
    : FixedDialog(parent, texts::kBaudRateTitle, 301, 89),
      Label2(new QLabel(QString::fromUtf8(texts::kBaudRateLabel), this)),
      BSE(new QSpinBox(this)),
      OKBtn(MakeOkButton(8, 48)),
      CancelBtn(MakeCancelButton(108, 48)),
      HelpBtn(new QPushButton(QString::fromUtf8(texts::kHelp), this)) {
  Label2->setObjectName(QStringLiteral("Label2"));
  PlaceLabel(Label2, 8, 16, 153, 13);
  BSE->setObjectName(QStringLiteral("BSE"));
  BSE->setGeometry(192, 12, 97, 21);
  BSE->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  BSE->setRange(kLowestRate, kHighestRate);
  BSE->setSingleStep(kStep);
  BSE->setValue(kLowestRate);
  HelpBtn->setObjectName(QStringLiteral("HelpBtn"));
  HelpBtn->setGeometry(208, 48, 80, 27);
  HelpBtn->setAutoDefault(false);
  connect(HelpBtn, &QPushButton::clicked, this, [this] { HelpBtnClick(); });
}

std::optional<double> TDL_RS232_SetBRDlg::Choose(double current) {
  // std::lround rounds to the nearest whole rate, for example 9600.4 to 9600 and 115199.5 to
  // 115200; QSpinBox clamps a value outside its range, so 50 starts the box at 110.
  BSE->setValue(static_cast<int>(std::lround(current)));
  if (exec() != QDialog::Accepted) return std::nullopt;
  return BSE->value();
}

void TDL_RS232_SetBRDlg::HelpBtnClick() {
  QMessageBox box(QMessageBox::Information, QString::fromUtf8(texts::kHelpTitle),
                  QString::fromUtf8(texts::kBaudRateHelp), QMessageBox::NoButton, this);
  // The box is made with no standard buttons and gets one button here, so its caption comes from
  // the program's own texts while it still closes the box as an accept.
  box.addButton(QString::fromUtf8(texts::kOk), QMessageBox::AcceptRole);
  box.exec();
}

}  // namespace app

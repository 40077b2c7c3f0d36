#pragma once
// TDL_RS232_SetBRDlg: the baud-rate dialog. A spin box from 110 to 921600 baud in steps of 10,
// OK, Cancel and a Help button with a short explanation.

#include <optional>

#include "dialog_frame.h"

class QLabel;
class QSpinBox;

namespace app {

class TDL_RS232_SetBRDlg : public FixedDialog {
 public:
  static constexpr int kLowestRate = 110;
  static constexpr int kHighestRate = 921600;
  static constexpr int kStep = 10;

  explicit TDL_RS232_SetBRDlg(QWidget* parent = nullptr);

  // Shows the dialog modally, started at `current` (held within the limits); the value confirmed
  // with OK, or nothing.
  std::optional<double> Choose(double current);
  // The help button: a short explanation in a box of its own.
  void HelpBtnClick();

  QLabel* Label2;
  QSpinBox* BSE;
  QPushButton* OKBtn;
  QPushButton* CancelBtn;
  QPushButton* HelpBtn;
};

}  // namespace app

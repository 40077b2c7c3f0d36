#pragma once
// TDL_RS232_SetTypeDlg: a dialog that names the three kinds of line of the device link in a
// drop-down list, in the order of their mode numbers 0, 1 and 2. Nothing in the program shows it;
// it is kept with the other port dialogs of the link.

#include <optional>

#include "dialog_frame.h"

class QComboBox;
class QLabel;

namespace app {

class TDL_RS232_SetTypeDlg : public FixedDialog {
 public:
  explicit TDL_RS232_SetTypeDlg(QWidget* parent = nullptr);

  // Shows the dialog modally with `mode` selected; the mode confirmed with OK, or nothing.
  std::optional<int> Choose(int mode);

  QLabel* Label1;
  QComboBox* LineTypeCB;
  QPushButton* OKBtn;
  QPushButton* CancelBtn;
};

}  // namespace app

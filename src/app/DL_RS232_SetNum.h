#pragma once
// TDL_RS232_SetNumDlg: the port-number dialog. A drop-down list of the free ports, each shown as
// "COMn (device path)", with the current port preselected.

#include <optional>
#include <string>
#include <vector>

#include "dialog_frame.h"

class QComboBox;
class QLabel;

namespace app {

class TDL_RS232_SetNumDlg : public FixedDialog {
 public:
  explicit TDL_RS232_SetNumDlg(QWidget* parent = nullptr);

  // Fills the list in the given order and selects entry `selected` (-1: none).
  void SetEntries(const std::vector<std::string>& entries, int selected);
  // Shows the dialog modally. The index chosen with OK; nothing for Cancel, and for OK while no
  // entry is selected.
  std::optional<int> Choose();

  QLabel* Label1;
  QComboBox* PCB;
  QPushButton* OKBtn;
  QPushButton* CancelBtn;
};

}  // namespace app

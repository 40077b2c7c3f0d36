#pragma once
// What the three port dialogs share: a fixed-size modal dialog with only a close button in its
// title bar, centred on the screen when shown, and the standard OK / Cancel / Help buttons.

#include <QDialog>

class QLabel;
class QPushButton;

namespace app {

class FixedDialog : public QDialog {
 public:
  FixedDialog(QWidget* parent, const char* title, int clientWidth, int clientHeight);

 protected:
  // "OK": the default button (Enter), accepts. "Cancel": also Esc, rejects. Each 80 × 27.
  QPushButton* MakeOkButton(int left, int top);
  QPushButton* MakeCancelButton(int left, int top);
  // Places a one-line label, grown where the font's text would not fit the designed size.
  static void PlaceLabel(QLabel* label, int left, int top, int width, int height);
  void showEvent(QShowEvent* event) override;
};

}  // namespace app

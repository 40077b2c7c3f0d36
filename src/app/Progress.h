#pragma once
// TProgressForm: the progress window of a long operation. A text line, a gauge from 0 to 100 with
// the percentage written inside, and a Cancel button that only raises the Cancelled flag; the
// operation looks at the flag while it lets the event loop run. The window has no title-bar
// buttons and cannot be closed by the user: it goes when the operation that made it frees it.
// A further line under the text (what a wait for the device sees) is shown when there is one; the
// window grows downwards as far as that line needs.

#include <QPointer>
#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

namespace app {

class TProgressForm : public QWidget {
 public:
  static constexpr int kClientWidth = 261;
  static constexpr int kClientHeight = 113;

  // `mainWindow`: the window the progress window is centred on when shown; may be null.
  explicit TProgressForm(QWidget* mainWindow = nullptr);

  // Cancel: Cancelled := true, nothing else; the window stays open.
  void BitBtn1Click();
  // Shows `text` on the line under ProgressLabel, or takes that line away when it is empty.
  void SetDetail(const QString& text);
  // Places the gauge and the button below the text lines, the gauge shown or not.
  void Relayout();

  // Controls, owned by the window.
  QLabel* ProgressLabel;
  QLabel* ProgressDetail;  // hidden while it has no text
  QProgressBar* ProgressGauge;
  QPushButton* BitBtn1;

  // False when the window is made; true once Cancel has been pressed.
  bool Cancelled = false;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  QPointer<QWidget> mainWindow_;
};

}  // namespace app

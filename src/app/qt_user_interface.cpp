#include "qt_user_interface.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QFileDialog>
#include <QStringList>

#include "DL_RS232_SetBR.h"
#include "DL_RS232_SetNum.h"
#include "Progress.h"
#include "message_boxes.h"
#include "progress_adapter.h"

namespace app {

namespace {

// While it lives, `dialog` belongs to `front` (when given): a window manager keeps a dialog in
// front of the window it belongs to, and the progress window stays above all others, so a dialog
// of the main window's would open behind it. The dialog goes back to its owner afterwards.
class DialogInFront {
 public:
  DialogInFront(QDialog& dialog, QWidget* front)
      : dialog_(dialog), owner_(dialog.parentWidget()), flags_(dialog.windowFlags()) {
    moved_ = front != nullptr && front != owner_.data();
    if (moved_) dialog_.setParent(front, flags_);
  }
  ~DialogInFront() {
    if (moved_) dialog_.setParent(owner_.data(), flags_);
  }
  DialogInFront(const DialogInFront&) = delete;
  DialogInFront& operator=(const DialogInFront&) = delete;

 private:
  QDialog& dialog_;
  QPointer<QWidget> owner_;
  Qt::WindowFlags flags_;
  bool moved_ = false;
};

// The completion lists of a dialog's fields are windows of their own: a list open when the dialog
// was accepted with Enter would stay on the screen after the dialog has gone.
void HideCompletionLists(const QWidget& dialog) {
  for (QCompleter* completer : dialog.findChildren<QCompleter*>()) {
    if (QAbstractItemView* list = completer->popup()) list->hide();
  }
}

}  // namespace

void QtUserInterface::SetFileDialogs(QFileDialog* firmware, QFileDialog* settings) {
  firmwareDialog_ = firmware;
  settingsDialog_ = settings;
}

QWidget* QtUserInterface::BoxParent() const {
  if (progress_ && progress_->isVisible()) return progress_.data();
  if (QWidget* active = QApplication::activeWindow()) return active;
  return mainWindow_.data();
}

void QtUserInterface::ShowError(const std::string& text) {
  ShowMessageBox(BoxParent(), BoxKind::Error, QString::fromStdString(text));
}

void QtUserInterface::ShowInformation(const std::string& text) {
  ShowMessageBox(BoxParent(), BoxKind::Information, QString::fromStdString(text));
}

int QtUserInterface::AskConfirmation(const std::string& text) {
  return ShowMessageBox(BoxParent(), BoxKind::Confirm, QString::fromStdString(text));
}

std::unique_ptr<platform::Progress> QtUserInterface::CreateProgress() {
  auto progress = std::make_unique<ProgressAdapter>(mainWindow_.data());
  progress_ = &progress->Form();
  return progress;
}

std::optional<int> QtUserInterface::ChoosePort(const std::vector<std::string>& entries,
                                               int selected) {
  TDL_RS232_SetNumDlg dialog(mainWindow_.data());
  dialog.SetEntries(entries, selected);
  return dialog.Choose();
}

std::optional<double> QtUserInterface::ChooseBaudRate(uint32_t current) {
  TDL_RS232_SetBRDlg dialog(mainWindow_.data());
  return dialog.Choose(current);
}

std::optional<std::string> QtUserInterface::ChooseFile(platform::FileKind kind) {
  QFileDialog* dialog =
      kind == platform::FileKind::Firmware ? firmwareDialog_.data() : settingsDialog_.data();
  if (!dialog) return std::nullopt;
  int result = QDialog::Rejected;
  {
    const DialogInFront inFront(*dialog,
                                progress_ && progress_->isVisible() ? progress_.data() : nullptr);
    result = dialog->exec();
    HideCompletionLists(*dialog);
  }
  if (result != QDialog::Accepted) return std::nullopt;
  const QStringList files = dialog->selectedFiles();
  if (files.isEmpty()) return std::nullopt;
  return files.front().toStdString();
}

}  // namespace app

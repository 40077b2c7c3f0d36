#include "qt_user_interface.h"

#include <QApplication>
#include <QFileDialog>
#include <QStringList>

#include "DL_RS232_SetBR.h"
#include "DL_RS232_SetNum.h"
#include "Progress.h"
#include "message_boxes.h"
#include "progress_adapter.h"

namespace app {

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
  if (!dialog || dialog->exec() != QDialog::Accepted) return std::nullopt;
  const QStringList files = dialog->selectedFiles();
  if (files.isEmpty()) return std::nullopt;
  return files.front().toStdString();
}

}  // namespace app

#pragma once
// QtUserInterface: what the link and the steps say to the user, shown in real windows: message
// boxes, the progress window, the port dialogs and the main window's open-file dialogs.

#include <QPointer>

#include "user_interface.h"

class QFileDialog;
class QWidget;

namespace app {

class QtUserInterface : public platform::UserInterface {
 public:
  // The window that boxes and dialogs belong to and the progress window is centred on.
  void SetMainWindow(QWidget* mainWindow) { mainWindow_ = mainWindow; }
  // The main window's open-file dialogs for firmware (".rom") and settings (".brev") files.
  void SetFileDialogs(QFileDialog* firmware, QFileDialog* settings);

  void ShowError(const std::string& text) override;
  void ShowInformation(const std::string& text) override;
  int AskConfirmation(const std::string& text) override;
  std::unique_ptr<platform::Progress> CreateProgress() override;
  std::optional<int> ChoosePort(const std::vector<std::string>& entries, int selected) override;
  std::optional<double> ChooseBaudRate(uint32_t current) override;
  std::optional<std::string> ChooseFile(platform::FileKind kind) override;

 private:
  // The active window (the progress window during a step, so that a box comes above it), else
  // the main window.
  QWidget* BoxParent() const;

  QPointer<QWidget> mainWindow_;
  // The progress window of the running step, if any: boxes are shown above it, since it stays on
  // top and would otherwise hide a box centred on the main window.
  QPointer<QWidget> progress_;
  QPointer<QFileDialog> firmwareDialog_;
  QPointer<QFileDialog> settingsDialog_;
};

}  // namespace app

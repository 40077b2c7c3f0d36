#pragma once
// TMainForm: the main window and the program's controller. It shows the three numbered steps and
// the manual port choice, makes the link object into its AppContext and configures it when it is
// first shown (FormShow), saves the port, the "Auto" flag and its placement when it is closed
// (FormClose), and runs one action at a time.

#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "IniFls.h"
#include "app_context.h"
#include "file_source.h"
#include "step_env.h"
#include "step_outcome.h"
#include "step_runner.h"

class QCheckBox;
class QFileDialog;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace app {

class LogoWidget;

// The step state (FatHeader, the versions) is the main window's own: the steps fill it
// and it stays after they end.
class TMainForm : public QWidget, public boot::StepState {
 public:
  static constexpr int kClientWidth = 810;
  static constexpr int kClientHeight = 249;

  // `context` must outlive the window; FormShow puts the link object into it.
  explicit TMainForm(AppContext& context, QWidget* parent = nullptr);
  ~TMainForm() override;

  // Runs `body` as the one action of the moment: refused (false, nothing done) while another
  // action runs. Meanwhile the step buttons and bRS232 are disabled and do nothing; they are
  // enabled again on every way out. An error that leaves `body` is shown in an error box. A close
  // of the window asked for meanwhile happens when the action has ended.
  bool RunStep(const std::function<void()>& body);
  bool StepRunning() const { return runner_.Busy(); }

  // Click handlers.
  void bRS232Click();
  void bGetParamsClick();
  void bLoadProgClick();
  void bSetParamsClick();

  AppContext& Context() { return context_; }

  // The ini file's Auto key ([Common]): read at the start, then off, and written back so when the
  // window closes. The steps find the device's port by its USB id (DevicePort) whatever it holds.
  bool AutoSearch = false;

  // Controls, named as the rest of the program knows them; owned by the window.
  QCheckBox* cbAuto;
  QPushButton* bRS232;
  QGroupBox* GroupBox1;
  QLabel* Label2;
  QPushButton* bGetParams;
  QGroupBox* GroupBox2;
  QLabel* Label3;
  QPushButton* bLoadProg;
  QGroupBox* GroupBox4;
  QLabel* Label1;
  QPushButton* bSetParams;
  LogoWidget* Image1;
  QPlainTextEdit* Memo;
  QFileDialog* OpenDialog1;  // firmware files (".rom")
  QFileDialog* OpenDialog2;  // settings files (".brev")

 protected:
  // The bodies of the three steps, run through RunStep by their buttons.
  virtual void GetParamsStep();
  virtual void LoadProgStep();
  virtual void SetParamsStep();

  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void CreateControls();
  void FormShow();
  void FormClose();
  // The ini store of FormShow: opened in the folder GoToProgramDir chose; on failure the error is
  // shown and nothing is returned.
  std::optional<platform::TMIniFile> OpenIniReporting();
  // Enables the step buttons and bRS232 while no step runs.
  void UpdateActionButtons();
  void CloseLater();
  // The USB serial ports of the program; none when it has no lookup.
  const platform::UsbSerialLookup& Usb() const;
  // Runs one of the three steps: `body` gets what the step works with (the link, this window's
  // state, the folder for backups, and a user interface that holds its boxes back and says what
  // the wait for the device sees). When it has ended, the step's boxes are shown as one, with what
  // the window adds: after a failed upload or restore, the device's state and the trace file. Then
  // the service record gets its line.
  void RunWindowStep(WindowStep step, const std::function<boot::StepReport(boot::StepEnv&)>& body);
  // The restore's file dialog, about to open for the device that has just answered: the newest
  // backup step 1 made of that device in this session is preselected (none: no file is).
  void PreselectBackupOf(const boot::StepReport& device);

  // A backup made in this session, and of which device.
  struct SessionBackup {
    std::string path;
    boot::Identification device;
    std::string usbSerial;
  };

  AppContext& context_;
  StepRunner runner_;
  std::vector<SessionBackup> backups_;  // oldest first
  bool shown_ = false;
  bool inFormShow_ = false;
  bool closed_ = false;
  bool closePending_ = false;
  std::string backupDir_;  // the folder of the ini file, chosen at start
};

}  // namespace app

#include "Main32.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPushButton>
#include <QShowEvent>
#include <chrono>

#include "app_texts.h"
#include "backup.h"
#include "backup_owner_question.h"
#include "device_port.h"
#include "event_guard.h"
#include "form_placement.h"
#include "port_table.h"
#include "program_dir.h"
#include "restore.h"
#include "restore_verify.h"
#include "step_parts.h"
#include "step_record.h"
#include "step_ui.h"
#include "trace_file.h"
#include "upload.h"
#include "user_interface.h"
#include "wait_line.h"
#include "window_position.h"

namespace app {

TMainForm::TMainForm(AppContext& context, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint),
      context_(context),
      runner_(context.ui, [this](bool) { UpdateActionButtons(); }) {
  CreateControls();
  connect(bRS232, &QPushButton::clicked, this, [this] { bRS232Click(); });
  connect(bGetParams, &QPushButton::clicked, this, [this] { bGetParamsClick(); });
  connect(bLoadProg, &QPushButton::clicked, this, [this] { bLoadProgClick(); });
  connect(bSetParams, &QPushButton::clicked, this, [this] { bSetParamsClick(); });
}

TMainForm::~TMainForm() = default;

bool TMainForm::RunStep(const std::function<void()>& body) {
  const bool ran = runner_.Run(body);
  if (ran && closePending_) CloseLater();
  return ran;
}

void TMainForm::UpdateActionButtons() {
  const bool idle = !runner_.Busy();
  bGetParams->setEnabled(idle);
  bLoadProg->setEnabled(idle);
  bSetParams->setEnabled(idle);
  bRS232->setEnabled(idle);
}

void TMainForm::CloseLater() {
  closePending_ = false;
  QMetaObject::invokeMethod(
      this, [this] { close(); }, Qt::QueuedConnection);
}

void TMainForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (shown_) return;
  shown_ = true;
  inFormShow_ = true;
  RunGuarded(context_.ui, [this] { FormShow(); });
  inFormShow_ = false;
  // The designed position is the centre of the screen; it replaces the Left and Top just read.
  CentreOnScreen(*this);
  if (closePending_) CloseLater();
}

void TMainForm::closeEvent(QCloseEvent* event) {
  if (runner_.Busy() || inFormShow_) {
    closePending_ = true;
    event->ignore();
    return;
  }
  if (shown_ && !closed_) {
    closed_ = true;
    FormClose();
  }
  event->accept();
}

std::optional<platform::TMIniFile> TMainForm::OpenIniReporting() {
  try {
    const std::string iniPath = GoToProgramDir(context_.place);
    // Backups go where the ini file is: the program's folder, or the per-user one.
    backupDir_ = iniPath.substr(0, iniPath.find_last_of('/'));
    return platform::TMIniFile(iniPath);
  } catch (const platform::IoError& e) {
    platform::ErrorBox(context_.ui, e.what());
    return std::nullopt;
  }
}

void TMainForm::FormShow() {
  setWindowTitle(QString::fromUtf8(texts::kTitle));
  // The ini store is opened (and the file created) before the link is made: its "Ports" section
  // tells which device each port number stands for, and making the link probes the ports.
  if (const std::optional<std::string> note = ForeignFolderNote(context_.place)) {
    platform::InfoBox(context_.ui, *note);
  }
  std::optional<platform::TMIniFile> ini = OpenIniReporting();
  if (ini) {
    // A binding that is not taken leaves its port unused; the user is told which line it was.
    for (const std::string& warning : context_.ports.LoadBindings(*ini)) {
      platform::ErrorBox(context_.ui, warning);
    }
  }
  context_.link = std::make_unique<dl::TracingLink>(
      dl::LinkPlatform{context_.serial, context_.clock, context_.messages, context_.priority,
                       context_.ports, context_.ui},
      context_.trace);
  dl::TDL_RS& link = *context_.link;
  // No port named in the ini file: none is taken now, the steps look for the device's own port
  // (DevicePort), and nothing is stored for it when the window closes.
  link.PortNumber = 0;
  if (ini) {
    const int32_t stored = ini->ReadInteger(link.ConfigSection, "Port", 0);
    if (stored >= platform::kFirstPort && stored <= platform::kLastPort) link.ReadConfig(*ini);
    FormPlacement placement(*this, false);
    ini->ReadWindowPlacement(texts::kMainWindowSection, placement);
    ini.reset();
  }
  OpenDialog1->setDirectory(QString::fromStdString(ProgramFolder(context_.place)));
  // The restore's dialog opens where the backup step writes: for an installed copy that is the
  // hidden per-user folder, which nobody finds by browsing.
  OpenDialog2->setDirectory(backupDir_.empty() ? QDir::currentPath()
                                               : QString::fromStdString(backupDir_));
  boot::SetUpStepLine(link);
  // The device search by USB id stays off and its checkbox hidden; the ini file's Auto flag is
  // written when the window closes, never read.
  cbAuto->hide();
  AutoSearch = false;
  bRS232->setText(QString::fromUtf8(texts::kChoosePort));
  cbAuto->setChecked(AutoSearch);
  UpdateActionButtons();
}

void TMainForm::FormClose() {
  RunGuarded(context_.ui, [this] {
    platform::TMIniFile ini(GoToProgramDir(context_.place));
    if (context_.link) context_.link->WriteConfig(ini);
    ini.WriteBool(texts::kCommonSection, texts::kAutoKey, AutoSearch);
    FormPlacement placement(*this, false);
    ini.WriteWindowPlacement(texts::kMainWindowSection, placement);
  });
}

void TMainForm::bRS232Click() {
  RunStep([this] {
    if (!context_.link) return;
    dl::TDL_RS& link = *context_.link;
    // The port stays closed until a step opens it, whatever way the dialog ends.
    struct ClosePort {
      dl::TDL_RS& link;
      ~ClosePort() { link.SetActive(false); }
    } closeAfter{link};
    link.ChoosePortDialog();
  });
}

void TMainForm::bGetParamsClick() {
  RunStep([this] { GetParamsStep(); });
}

void TMainForm::bLoadProgClick() {
  RunStep([this] { LoadProgStep(); });
}

void TMainForm::bSetParamsClick() {
  RunStep([this] { SetParamsStep(); });
}

const platform::UsbSerialLookup& TMainForm::Usb() const {
  static const platform::NoUsbSerialLookup noUsb;
  return context_.usb ? *context_.usb : noUsb;
}

void TMainForm::RunWindowStep(WindowStep step,
                              const std::function<boot::StepReport(boot::StepEnv&)>& body) {
  if (!context_.link) return;
  dl::TDL_RS& link = *context_.link;
  // With no port named, the device's own USB port is looked for; the wait's passes look again.
  DevicePort port(link, context_.ports, Usb(), context_.messages, context_.ui);
  if (!port.Prepare()) return;
  static const platform::SystemPortLook systemLook;
  const platform::PortLook& look = context_.portLook ? *context_.portLook : systemLook;
  StepUi ui(context_.ui, context_.clock,
            [&link, &look](uint32_t waitedMs) { return WaitLine(link, look, waitedMs); });
  platform::DialogFileSource files(ui);
  boot::StepEnv env{link, ui, files, port, context_.clock, Usb(), *this, backupDir_};
  env.acceptDevice = [this, step, &ui](const boot::StepReport& device) {
    ui.DeviceAnswered();
    if (step == WindowStep::Restore) PreselectBackupOf(device);
    return true;
  };
  // The restore's file, once chosen: another device's backup is written only on the user's Yes.
  BackupOwnerAnswer owner;
  if (step == WindowStep::Restore) {
    env.acceptFile = [this, &ui, &owner](const boot::StepReport& file) {
      owner = AskBackupOwner(ui, ServiceRecordPath(context_), file);
      return owner.write;
    };
  }

  context_.trace.Clear();
  const QDateTime started = QDateTime::currentDateTime();
  const auto start = std::chrono::steady_clock::now();
  boot::StepReport report = body(env);
  // Declined, the question is the step's reason in the record.
  if (!owner.declined.empty() && report.message.empty()) report.message = owner.declined;
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  if (step == WindowStep::Backup && report.Done()) {
    backups_.push_back(
        {report.backupWritten, report.device.value_or(boot::Identification{}), report.usbSerial});
  }
  std::vector<std::string> added;
  boot::TraceFile trace;
  // A step that showed nothing (the user declined its question) gets no state line nor a trace
  // file nobody would be told of.
  const std::vector<HeldBox> held = ui.TakeHeld();
  const std::string state = held.empty() ? std::string() : StateLine(step, report);
  if (!state.empty()) {
    added.push_back(state);
    if (!context_.trace.Empty()) {
      const std::string port = link.PortPath(link.PortNumber);
      trace = boot::WriteTraceFile(context_.trace, backupDir_,
                                   std::string("pic32boot ") + StepName(step) + " " +
                                       platform::PortLabel(link.PortNumber, port),
                                   port, boot::NowLocal());
      added.push_back(trace.line);
    }
  }
  if (const std::optional<HeldBox> box = OneBox(held, added)) {
    if (box->error) {
      platform::ErrorBox(context_.ui, box->text);
    } else {
      platform::InfoBox(context_.ui, box->text);
    }
  }
  AppendStepRecord(context_, StepName(step), report, started, seconds, trace.path,
                   owner.otherDevice);
}

void TMainForm::PreselectBackupOf(const boot::StepReport& device) {
  const auto same = [&device](const SessionBackup& backup) {
    if (!device.device || backup.device.DeviceType != device.device->DeviceType ||
        backup.device.DeviceVersion != device.device->DeviceVersion) {
      return false;
    }
    // The USB serial number tells two devices of one type apart, when both ports have one.
    return backup.usbSerial.empty() || device.usbSerial.empty() ||
           backup.usbSerial == device.usbSerial;
  };
  QString newest;
  for (auto it = backups_.rbegin(); it != backups_.rend(); ++it) {
    if (same(*it) && QFileInfo::exists(QString::fromStdString(it->path))) {
      newest = QString::fromStdString(it->path);
      break;
    }
  }
  // The dialog still opens in the backup folder, and lists every file there.
  OpenDialog2->setDirectory(backupDir_.empty() ? QDir::currentPath()
                                               : QString::fromStdString(backupDir_));
  OpenDialog2->selectFile(newest.isEmpty() ? QString() : QFileInfo(newest).fileName());
}

// Step 1, the settings backup.
void TMainForm::GetParamsStep() {
  RunWindowStep(WindowStep::Backup, [](boot::StepEnv& env) { return boot::Backup(env); });
}

// Step 2, the firmware upload.
void TMainForm::LoadProgStep() {
  RunWindowStep(WindowStep::Upload, [](boot::StepEnv& env) { return boot::Upload(env); });
}

// Step 3, the settings restore; what it wrote is read back and compared.
void TMainForm::SetParamsStep() {
  RunWindowStep(WindowStep::Restore, [](boot::StepEnv& env) {
    boot::StepReport report = boot::Restore(env);
    if (report.Done()) boot::VerifyRestore(env, report);
    return report;
  });
}

}  // namespace app

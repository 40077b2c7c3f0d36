#include "step_record.h"

#include <QDir>
#include <cerrno>

#include "file_io.h"
#include "service_record.h"
#include "usb_serial_at.h"

namespace app {
namespace {

// Outcome and exit status as the command line words them, for one record across both programs.
struct Ending {
  const char* outcome;
  int status;
};

Ending EndingOf(boot::Outcome outcome) {
  switch (outcome) {
    case boot::Outcome::Done:
      return {"done", 0};
    case boot::Outcome::Refused:
      return {"file refused", 3};
    case boot::Outcome::Cancelled:
    case boot::Outcome::NotStarted:
      return {"cancelled", 130};
    case boot::Outcome::Failed:
      break;
  }
  return {"failed", 1};
}

void AppendLine(AppContext& context, platform::ServiceRecordEntry& entry,
                const boot::StepReport& report, const Ending& ending) {
  const dl::TDL_RS& link = *context.link;
  entry.portNumber = link.PortNumber;
  entry.portPath = link.PortPath(link.PortNumber);
  entry.usbSerial = report.usbSerial;
  if (entry.usbSerial.empty() && context.usb) {
    entry.usbSerial = platform::UsbSerialAt(*context.usb, entry.portPath);
  }
  if (report.device) {
    entry.deviceType = report.device->DeviceType;
    entry.deviceVersion = report.device->DeviceVersion;
  }
  entry.backupWritten = report.backupWritten;
  if (!report.backupWritten.empty()) {
    entry.backupSha256 = platform::DigestOf(report.backupBytes).sha256;
  }
  entry.verified = report.Verified();
  if (entry.command == "restore") {
    entry.fileRestored = report.filePath;
  } else if (entry.command == "upload") {
    entry.firmwareFile = report.filePath;
    entry.firmwareDigest = report.fileDigest;
  }
  entry.outcome = ending.outcome;
  entry.exitStatus = ending.status;
  // Why it failed: the error the step showed. A cancelled step was ended by the user, silently.
  if (report.outcome == boot::Outcome::Failed || report.outcome == boot::Outcome::Refused) {
    entry.reason = report.message;
  }
  QDir().mkpath(QString::fromStdString(context.place.userDataDir));
  const std::string path = ServiceRecordPath(context);
  if (!platform::AppendRecordLine(path, platform::RecordObject(entry))) {
    platform::ErrorBox(context.ui, platform::RecordNotWrittenText(path, errno));
  }
}

}  // namespace

std::string ServiceRecordPath(const AppContext& context) {
  return QDir(QString::fromStdString(context.place.userDataDir))
      .filePath(QString::fromLatin1(platform::kServiceRecordName))
      .toStdString();
}

void AppendStepRecord(AppContext& context, const char* command, const boot::StepReport& report,
                      const QDateTime& started, double seconds, const std::string& traceFile,
                      bool otherDevice) {
  // The device check failed or the user said No: nothing was opened or sent.
  if (report.outcome == boot::Outcome::NotStarted) return;
  platform::ServiceRecordEntry entry;
  entry.time = started;
  entry.program = platform::kWindowProgramName;
  entry.version = platform::ProgramVersion();
  entry.command = command;
  entry.seconds = seconds;
  entry.traceFile = traceFile;
  entry.otherDevice = otherDevice;
  AppendLine(context, entry, report, EndingOf(report.outcome));
}

}  // namespace app

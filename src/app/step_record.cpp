/*
 * Builds one service-record line per step that started. AppendStepRecord fills what the window
 * knows (time, program, version, command, duration, trace file). AppendLine then adds what the
 * link and the report hold and appends the entry as one line to the record in the per-user data
 * folder. A line that cannot be written only leads to an error box naming the path and errno.
 */
#include "step_record.h"

#include <QDir>
#include <cerrno>

#include "file_io.h"
#include "service_record.h"
#include "step_ending.h"
#include "step_facts.h"

namespace app {
namespace {


void AppendLine(AppContext& context, platform::ServiceRecordEntry& entry,
                const boot::StepReport& report, boot::Ending ending) {
  const dl::TDL_RS& link = *context.link;
  entry.portNumber = link.PortNumber;
  // The port's path is looked up from the link's current port number.
  boot::NoteStepFacts(entry, report, link.PortPath(link.PortNumber), context.usb);
  entry.backupWritten = report.backupWritten;
  // The digest is taken only when a backup file was written, from the bytes held in the report.
  if (!report.backupWritten.empty()) {
    entry.backupSha256 = platform::DigestOf(report.backupBytes).sha256;
  }
  // The command decides which file field is filled; a backup fills neither, since its file is in
  // backupWritten.
  if (entry.command == "restore") {
    entry.fileRestored = report.filePath;
  } else if (entry.command == "upload") {
    entry.firmwareFile = report.filePath;
    entry.firmwareDigest = report.fileDigest;
  }
  entry.outcome = boot::EndingWord(ending);
  entry.exitStatus = boot::EndingStatus(ending);
  // Why it failed: the error the step showed. A cancelled step was ended by the user, silently.
  if (report.outcome == boot::Outcome::Failed || report.outcome == boot::Outcome::Refused) {
    entry.reason = report.message;
  }
  // The data folder is created so that the first line can be written on a fresh account; a failure
  // here shows up as the append failing.
  QDir().mkpath(QString::fromStdString(context.place.userDataDir));
  const std::string path = ServiceRecordPath(context);
  if (!platform::AppendRecordLine(path, platform::RecordObject(entry))) {
    // errno is read right after the failed append, before any other call can change it.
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
  // The window's mapping turns the report's outcome into the ending word and exit status.
  AppendLine(context, entry, report, boot::WindowEnding(report.outcome));
}

}  // namespace app

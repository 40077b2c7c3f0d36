/*
 * Builds and appends the service-record line for one run of a command. It uses the line the
 * command filled in through context.record, adds the run's outcome, and writes it to the --record
 * file or to the per-user data folder. A write that fails only produces a warning.
 */
#include "run/run_record.h"

#include <cerrno>

#include "cli_texts.h"
#include "file_io.h"
#include "run/exit_status.h"

namespace cli {
namespace {

// Used only in the warning shown when there is no per-user folder.
constexpr char kDefaultRecord[] = "~/.local/share/pic32boot/service-record.jsonl";

}  // namespace

std::string RecordPath(const ProgramPlace& place, const RunOptions& options) {
  // --record wins; otherwise the per-user folder, and with neither the path is empty.
  if (!options.recordFile.empty()) return options.recordFile;
  if (place.userDataDir.empty()) return {};
  return place.userDataDir + "/" + platform::kServiceRecordName;
}

void AppendRunRecord(const RunSetup& setup, CommandContext& context, int status, double seconds,
                     const std::string& error) {
  platform::ServiceRecordEntry& entry = context.record;
  entry.program = platform::kCliProgramName;
  entry.version = platform::ProgramVersion();
  entry.command = setup.commandName;
  entry.outcome = OutcomeName(status);
  entry.exitStatus = status;
  entry.seconds = seconds;
  // On success, any failed step, reason or link error the command left in the line is cleared.
  if (status == kExitDone) {
    entry.failedStep = 0;
    entry.reason.clear();
    entry.linkError.clear();
  } else if (entry.reason.empty()) {
    entry.reason = error;
  }
  // Empty when no trace file was written, since the "traceFile" key is then absent.
  entry.traceFile = context.result.value("traceFile").toString().toStdString();
  const std::string path = RecordPath(setup.place, setup.options);
  if (path.empty()) {
    context.ui.SayError(platform::kRecordNotWritten + std::string(kDefaultRecord) +
                        texts::kNoHomeFolder);
    return;
  }
  // The per-user folder is made on first use; a folder named with --record must exist.
  if (setup.options.recordFile.empty()) platform::MakeFolders(setup.place.userDataDir);
  if (!platform::AppendRecordLine(path, platform::RecordObject(entry))) {
    // The errno left by the failed append is passed on to the warning text.
    context.ui.SayError(platform::RecordNotWrittenText(path, errno));
  }
}

}  // namespace cli

/*
 * Runs one command once and turns its ending into a RunResult. It builds the run's UI, frame trace
 * and CommandContext from the RunSetup, emits the JSON "start" line, then calls the command,
 * catching any exception as an error. After a failure other than a usage error that left frames on
 * record, it writes a trace file. It then fills the result fields, appends the service-record line
 * for commands that need a port, and emits the "result" line.
 */
#include "run/port_run.h"

#include <unistd.h>

#include <QDateTime>
#include <chrono>
#include <exception>

#include "boot_texts.h"
#include "cli_texts.h"
#include "file_io.h"
#include "frame_trace.h"
#include "link_texts.h"
#include "port_table.h"
#include "run/exit_status.h"
#include "run/run_record.h"
#include "text_escape.h"
#include "trace_file.h"

namespace cli {
namespace {

// A port given by number is named through platform::PortName, otherwise by its path; no port gives
// empty text.
std::string PortText(const std::optional<PortArgument>& port) {
  if (!port) return {};
  return port->number ? platform::PortName(port->number) : port->path;
}

// Writes the frames kept to a new file in --trace-dir, else beside the backups; says where, or
// why not.
void WriteTraceFile(const RunSetup& setup, CommandContext& context, int status) {
  // For example, with no --trace-dir the file goes to the settings folder for this place, unless
  // that folder is empty.
  const std::string folder =
      setup.options.traceDir.empty() ? SettingsFolder(setup.place) : setup.options.traceDir;
  const boot::LocalDateTime now = boot::NowLocal();
  if (folder.empty()) {
    // No --trace-dir and no per-user folder: never the current directory instead.
    context.ui.SayError(boot::texts::kTraceNotWritten + boot::TraceStem(now, PortText(setup.port)) +
                        ".log" + texts::kNoHomeFolder);
    return;
  }
  platform::MakeFolders(folder);
  const boot::TraceFile written =
      boot::WriteTraceFile(context.trace, folder,
                           "pic32boot-cli " + setup.commandName + " " + PortText(setup.port) +
                               ": exit status " + std::to_string(status),
                           PortText(setup.port), now);
  context.ui.SayError(written.line);
  // The path is put into the result so that AppendRunRecord can copy it into the service-record
  // line.
  if (!written.path.empty()) {
    context.result.insert("traceFile", platform::JsonText(written.path));
  }
}

}  // namespace

RunResult RunOnce(const RunSetup& setup) {
  const auto start = std::chrono::steady_clock::now();
  TerminalUi ui(setup.ui);
  // Without --trace there is no stream for immediate printing; whether frames were kept is checked
  // later through trace.Empty().
  dl::FrameTrace trace(setup.options.trace ? setup.traceStream : nullptr, setup.tracePrefix);
  // Aggregate initialisation: these values must stay in the order of CommandContext's fields.
  CommandContext context{ui,
                         *setup.interrupt,
                         setup.place,
                         setup.port,
                         setup.followed,
                         *setup.usb,
                         setup.options,
                         trace,
                         setup.results,
                         {},
                         {},
                         {},
                         setup.waitPass,
                         {}};
  context.record.time = QDateTime::currentDateTime();
  const JsonLog& json = setup.ui.json;
  QJsonObject startFields{{"command", QString::fromStdString(setup.commandName)},
                          {"pid", static_cast<qint64>(::getpid())},
                          {"time", QDateTime::currentDateTime().toString(Qt::ISODate)},
                          {"arguments", setup.arguments}};
  if (setup.port) startFields.insert("portArgument", platform::JsonText(PortText(setup.port)));
  json.Emit(Event("start", startFields));

  // Starts as a failure, so a command that throws ends with kExitFailed and the exception's text
  // as its last error.
  int status = kExitFailed;
  try {
    status = setup.command->Run(context);
  } catch (const std::exception& e) {
    ui.SayError(e.what());
  }
  // What ended the run, before the trace file's message comes.
  const std::string error = status == kExitDone ? std::string() : ui.LastError();
  // No trace file is written after success, after a usage error, or when no frame was kept.
  if (status != kExitDone && status != kExitUsage && !trace.Empty()) {
    WriteTraceFile(setup, context, status);
  }

  RunResult result;
  result.status = status;
  result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // The error that ended the run takes the place of the command's own summary.
  result.summary = error.empty() ? context.summary : error;
  // Starts from the fields the command put into context.result, the trace file's path included;
  // the keys set below replace any of the same name.
  QJsonObject fields = context.result;
  if (context.deviceState) {
    fields.insert("deviceState", boot::DeviceStateWord(*context.deviceState));
  }
  fields.insert("status", status);
  fields.insert("outcome", OutcomeName(status));
  fields.insert("seconds", qRound(result.seconds * 1000) / 1000.0);
  if (!error.empty()) fields.insert("error", QString::fromStdString(error));
  // This runs after the trace file, so the record names it, and before the result line is emitted.
  if (setup.command->NeedsPort()) AppendRunRecord(setup, context, status, result.seconds, error);
  json.Emit(Event("result", fields));
  result.fields = fields;
  result.deviceState = context.deviceState;
  return result;
}

}  // namespace cli

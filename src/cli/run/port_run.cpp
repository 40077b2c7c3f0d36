#include "run/port_run.h"

#include <unistd.h>

#include <QDateTime>
#include <chrono>
#include <exception>

#include "cli_texts.h"
#include "file_io.h"
#include "frame_trace.h"
#include "link_texts.h"
#include "port_table.h"
#include "run/exit_status.h"
#include "run/run_record.h"
#include "settings_file.h"
#include "text_escape.h"

namespace cli {
namespace {

std::string PortText(const std::optional<PortArgument>& port) {
  if (!port) return {};
  return port->number ? platform::PortName(port->number) : port->path;
}

// "trace_2021_03_05_09_07_ttyACM0", "..._pts_3": the moment and the port's name.
std::string TraceStem(const std::optional<PortArgument>& port) {
  return dl::TraceFileStem(boot::SettingsFileStem(boot::NowLocal()), PortText(port));
}

// Writes the frames kept to a new file in --trace-dir, else beside the backups; says where, or
// why not.
void WriteTraceFile(const RunSetup& setup, CommandContext& context, int status) {
  const std::string folder =
      setup.options.traceDir.empty() ? SettingsFolder(setup.place) : setup.options.traceDir;
  const std::string text =
      context.trace.FileText("pic32boot-cli " + setup.commandName + " " + PortText(setup.port) +
                             ": exit status " + std::to_string(status));
  if (folder.empty()) {
    // No --trace-dir and no per-user folder: never the current directory instead.
    context.ui.SayError(dl::kTraceNotWritten + TraceStem(setup.port) + ".log" +
                        texts::kNoHomeFolder);
    return;
  }
  platform::MakeFolders(folder);
  const std::optional<std::string> shared = platform::SharedFolderRefusal(folder);
  const std::optional<std::string> path =
      shared ? std::nullopt
             : platform::WriteNewFileWhole(folder, TraceStem(setup.port), ".log",
                                           std::vector<uint8_t>(text.begin(), text.end()));
  if (!path) {
    context.ui.SayError(dl::kTraceNotWritten + TraceStem(setup.port) + ".log в " + folder + " (" +
                        shared.value_or(platform::LastErrorText()) + ").");
    return;
  }
  const std::string absolute = platform::AbsolutePath(*path);
  context.ui.SayError(dl::kTraceWritten + absolute);
  context.result.insert("traceFile", platform::JsonText(absolute));
}

}  // namespace

RunResult RunOnce(const RunSetup& setup) {
  const auto start = std::chrono::steady_clock::now();
  TerminalUi ui(setup.ui);
  dl::FrameTrace trace(setup.options.trace ? setup.traceStream : nullptr, setup.tracePrefix);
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
                         setup.waitPass};
  context.record.time = QDateTime::currentDateTime();
  const JsonLog& json = setup.ui.json;
  QJsonObject startFields{{"command", QString::fromStdString(setup.commandName)},
                          {"pid", static_cast<qint64>(::getpid())},
                          {"time", QDateTime::currentDateTime().toString(Qt::ISODate)},
                          {"arguments", setup.arguments}};
  if (setup.port) startFields.insert("portArgument", platform::JsonText(PortText(setup.port)));
  json.Emit(Event("start", startFields));

  int status = kExitFailed;
  try {
    status = setup.command->Run(context);
  } catch (const std::exception& e) {
    ui.SayError(e.what());
  }
  // What ended the run, before the trace file's message comes.
  const std::string error = status == kExitDone ? std::string() : ui.LastError();
  if (status != kExitDone && status != kExitUsage && !trace.Empty()) {
    WriteTraceFile(setup, context, status);
  }

  RunResult result;
  result.status = status;
  result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  result.summary = error.empty() ? context.summary : error;
  QJsonObject fields = context.result;
  fields.insert("status", status);
  fields.insert("outcome", OutcomeName(status));
  fields.insert("seconds", qRound(result.seconds * 1000) / 1000.0);
  if (!error.empty()) fields.insert("error", QString::fromStdString(error));
  if (setup.command->NeedsPort()) AppendRunRecord(setup, context, status, result.seconds, error);
  json.Emit(Event("result", fields));
  result.fields = fields;
  return result;
}

}  // namespace cli

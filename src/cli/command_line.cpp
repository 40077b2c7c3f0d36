#include "command_line.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <QJsonArray>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <sstream>

#include "commands/command_set.h"
#include "file_io.h"
#include "pic32boot_version.h"
#include "ports/device_finder.h"
#include "ports/port_map.h"
#include "program_install.h"
#include "qt_usb_serial.h"
#include "run/command.h"
#include "run/exit_status.h"
#include "run/gang.h"
#include "run/port_run.h"
#include "run/wait_deadline.h"
#include "service_record.h"
#include "terminal/console.h"
#include "terminal/terminal_question.h"
#include "terminal/text_layout.h"
#include "text_escape.h"

namespace cli {
namespace {

constexpr char kDescription[] =
    "pic32boot-cli: the service steps of the PIC32 device's serial bootloader from a terminal:\n"
    "back up the settings, upload firmware, write the settings back; report on the device and\n"
    "on .rom and .brev files; upload through the firmware loaders at addresses 240 and 241.";

constexpr char kPortHelp[] =
    "the device's port: a number 1..32, a device path, or auto (the one USB port with id "
    "04D8:000A); given several times, the command runs on all those ports at once";

constexpr char kFooter[] =
    "PORT is a port number 1..32 of the port map (with the [Ports] bindings of the window's\n"
    "pic32boot.ini), a device path (/dev/ttyACM0, a /dev/serial/by-id link, a pseudo-terminal) or\n"
    "auto. Options may stand before or after the command. Each step asks you to reconnect the\n"
    "device's power and waits for its bootloader; Ctrl-C ends the wait, --wait gives up after a\n"
    "time. A failed run writes the last frames on the wire to a trace file and names it.\n"
    "\n"
    "Exit status: 0 done; 1 device or link failure; 2 wrong usage; 3 file refused (nothing was\n"
    "written to the device); 130 interrupted (Ctrl-C). With several --port: 0 when every port\n"
    "succeeded, else the highest status.\n"
    "\n"
    "Example: pic32boot-cli --port /dev/ttyACM0 upload firmware.rom";

constexpr char kCommandFooter[] =
    "-p,--port PORT (a number 1..32, a device path or auto; repeatable), --wait SECONDS,\n"
    "--trace, --trace-dir DIR, --record FILE, --json and --quiet may stand before or after the\n"
    "command.\n";

constexpr char kOfflineFooter[] = "--json and --quiet may stand before or after the command.\n";

// The results on standard output could not be written; the reason and ")." follow.
constexpr char kOutputLost[] = "Результат не выведен на стандартный вывод (";
constexpr char kOutputClosed[] = "стандартный вывод закрыт";
constexpr char kOutputFailed[] = "запись в него не удалась";

struct GlobalOptions {
  std::vector<std::string> ports;
  double waitSeconds = -1;
  bool trace = false;
  bool json = false;
  bool quiet = false;
  std::string traceDir;
  std::string recordFile;
};

bool JsonAsked(int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--json") return true;
  }
  return false;
}

// The --json result line of a run that ended before any command ran; returns `status`.
int EmitEarlyResult(const CliEnvironment& env, bool json, int status, const std::string& error) {
  JsonLog(json ? env.out : nullptr, {})
      .Emit(Event("result", {{"status", status},
                             {"outcome", OutcomeName(status)},
                             {"error", QString::fromStdString(error)}}));
  return status;
}

int UsageFailure(const CliEnvironment& env, bool json, const std::string& raw) {
  // The message may quote what was typed: a name with control characters in it.
  const std::string message = platform::EscapeControls(raw);
  std::fprintf(env.err, "%s: %s\nRun '%s --help' for more information.\n",
               platform::kCliProgramName, message.c_str(), platform::kCliProgramName);
  std::fflush(env.err);
  return EmitEarlyResult(env, json, kExitUsage, message);
}

// A device that is not there, said as a device failure (status 1), not as wrong usage.
int DeviceMissing(const CliEnvironment& env, bool json, const std::string& raw) {
  // The message lists what the system's ports say of themselves (already made safe to show); on a
  // terminal it is broken at spaces, not where the terminal's width ends.
  const int columns = TerminalColumns(env.err);
  for (const std::string& line : columns > 0 ? WrapText(raw, columns) : std::vector{raw}) {
    std::fprintf(env.err, "%s\n", line.c_str());
  }
  std::fflush(env.err);
  return EmitEarlyResult(env, json, kExitFailed, raw);
}

// The parser reports a missing command even when the user typed an unknown one, or an option it
// does not know before the command: say what was wrong instead.
std::string MissingCommandText(const CLI::App& app, const CLI::ParseError& error) {
  const std::vector<std::string> extra = app.remaining();
  if (dynamic_cast<const CLI::RequiredError*>(&error) == nullptr || extra.empty()) {
    return error.what();
  }
  std::string names;
  for (const CLI::App* sub : app.get_subcommands({})) {
    names += (names.empty() ? "" : ", ") + sub->get_name();
  }
  const std::string& first = extra.front();
  if (!first.empty() && first[0] == '-') return "unknown option " + first;
  return "unknown command " + first + " (commands: " + names + ")";
}

TerminalUiSetup MakeUiSetup(const CliEnvironment& env, const GlobalOptions& options, bool assumeYes,
                            const InterruptHandler& interrupt) {
  TerminalUiSetup setup;
  setup.messages = env.err;
  setup.messagesOnTerminal = ::isatty(::fileno(env.err)) != 0;
  if (const int columns = TerminalColumns(env.err); columns > 0) setup.terminalColumns = columns;
  setup.quiet = options.quiet;
  setup.json = JsonLog(options.json ? env.out : nullptr, {});
  setup.assumeYes = assumeYes;
  const int wakeFd = interrupt.WakeFd();
  setup.ask = [wakeFd](const std::string& question) { return AskOnTerminal(question, wakeFd); };
  setup.interrupted = [&interrupt] { return interrupt.Received(); };
  return setup;
}

// The file a port argument names, for telling two arguments for one port apart.
std::string PortFile(const PortArgument& port, const ProgramPlace& place) {
  std::string path = port.path;
  // The map's warnings are said when the port is used.
  if (port.number) path = ReadPortMap(place).table.PathOf(port.number);
  char canonical[PATH_MAX];
  return ::realpath(path.c_str(), canonical) ? std::string(canonical) : path;
}

// The command line, for the "start" line: each argument's bytes kept (JsonText).
QJsonArray ArgumentsOf(int argc, const char* const* argv) {
  QJsonArray arguments;
  for (int i = 1; i < argc; ++i) arguments.append(platform::JsonText(argv[i]));
  return arguments;
}

// What was printed on `out` but did not reach it (a full disk, standard output closed): the
// results a script reads are lost, which is a failure of the run, said on `err`. The run's own
// status stays when it is a failure already.
int CheckedOutput(const CliEnvironment& env, int status) {
  const bool flushed = std::fflush(env.out) == 0;
  const int error = errno;
  if (flushed && std::ferror(env.out) == 0) return status;
  // A descriptor that was closed when the program started was opened again read-only (main). An
  // earlier write that failed left only its mark on the stream, not its reason.
  const int fd = ::fileno(env.out);
  const int mode = fd >= 0 ? ::fcntl(fd, F_GETFL) : -1;
  const std::string reason = mode == -1 || (mode & O_ACCMODE) == O_RDONLY ? kOutputClosed
                             : !flushed ? platform::ErrorText(error)
                                        : kOutputFailed;
  std::fprintf(env.err, "%s%s).\n", kOutputLost, reason.c_str());
  std::fflush(env.err);
  return status == kExitDone ? kExitFailed : status;
}

// The program's own options, which may stand before or after the command.
void DefineGlobalOptions(CLI::App& app, GlobalOptions& global) {
  app.add_option("-p,--port", global.ports, kPortHelp)->type_name("PORT")->allow_extra_args(false);
  app.add_option("--wait", global.waitSeconds,
                 "give up waiting for the device after SECONDS (status 1); default: wait until "
                 "Ctrl-C")
      ->type_name("SECONDS")
      ->check(CLI::Validator(
          [](std::string& text) -> std::string {
            // "inf", "nan" and a negative number are numbers to the parser, but no time to wait.
            double seconds = 0;
            if (CLI::detail::lexical_cast(text, seconds) && ValidWaitSeconds(seconds)) return "";
            return "SECONDS must be a finite number of seconds, 0 or more, not " + text;
          },
          "NONNEGATIVE"));
  app.add_flag("--trace", global.trace,
               "print every frame sent and received (hexadecimal, ms since the start, attempt "
               "number) on standard error");
  app.add_flag("--json", global.json,
               "one JSON object per line on standard output: start, steps, progress, messages, "
               "result (and nothing else there)");
  app.add_flag("-q,--quiet", global.quiet, "print only errors on standard error");
  app.add_option("--trace-dir", global.traceDir,
                 "folder for the trace file a failed run leaves (the last frames on the wire); "
                 "default: the folder of the backups")
      ->type_name("DIR");
  app.add_option("--record", global.recordFile,
                 "the service record to append to (and that history reads); default: "
                 "service-record.jsonl in ~/.local/share/pic32boot")
      ->type_name("FILE");
}

RunOptions RunOptionsOf(const GlobalOptions& global) {
  RunOptions options;
  if (global.waitSeconds >= 0) options.waitSeconds = global.waitSeconds;
  options.trace = global.trace;
  options.json = global.json;
  options.quiet = global.quiet;
  options.traceDir = global.traceDir;
  options.recordFile = global.recordFile;
  return options;
}

// The command chosen on the command line and its name; none when none was parsed.
struct ChosenCommand {
  const Command* command = nullptr;
  std::string name;
};

// The ports a command runs on, as the user gave them, and the device found at the start for
// --port auto.
struct ChosenPorts {
  std::vector<PortArgument> ports;
  std::optional<platform::UsbSerialPort> followed;
};

// Reads the --port arguments for `chosen`. Throws UsageError for a missing, repeated or mixed
// --port, and for a question that several ports would each ask.
ChosenPorts ChoosePorts(const ChosenCommand& chosen, const GlobalOptions& global,
                        const ProgramPlace& place, const platform::UsbSerialLookup& usb) {
  ChosenPorts chosenPorts;
  if (!chosen.command->NeedsPort()) return chosenPorts;
  std::vector<PortArgument>& ports = chosenPorts.ports;
  if (global.ports.empty()) {
    throw UsageError(
        "--port PORT is required: a port number 1..32, a device path such as /dev/ttyACM0, "
        "or auto");
  }
  for (const std::string& text : global.ports) ports.push_back(ParsePortArgument(text));
  if (ports.size() > 1) {
    for (size_t i = 0; i < ports.size(); ++i) {
      if (ports[i].automatic) {
        throw UsageError("--port auto finds one device; it cannot be given with other ports");
      }
      for (size_t j = 0; j < i; ++j) {
        if (PortFile(ports[i], place) == PortFile(ports[j], place)) {
          throw UsageError("port " + global.ports[i] + " is given twice");
        }
      }
    }
    if (chosen.command->Confirms() && !chosen.command->AssumeYes()) {
      throw UsageError(chosen.name +
                       " on several ports needs --yes: its question is not asked "
                       "once per port");
    }
  } else if (ports.front().automatic && !chosen.command->ServesPorts()) {
    // With --wait the device may be plugged in after the command started: the step's wait looks
    // for it then.
    chosenPorts.followed = DeviceFinder(usb).FindAtStart(global.waitSeconds >= 0);
    ports.front() = PortArgument{0, chosenPorts.followed->path, false};
  }
  return chosenPorts;
}

// A portable copy that does not trust its own folder says where its files are instead, once.
void SayForeignFolder(const CliEnvironment& env, const ProgramPlace& place) {
  const std::string files =
      place.userDataDir.empty() ? "~/.local/share/pic32boot" : place.userDataDir;
  std::fprintf(
      env.err, "%s\n",
      platform::EscapeControls(platform::ForeignProgramFolderNote(place.foreignFolder, files))
          .c_str());
  std::fflush(env.err);
}

// Runs the command: once, on each port at once (gang mode), or serving the ports itself (the
// station).
int RunChosen(const RunSetup& setup, ChosenPorts chosenPorts, const GlobalOptions& global,
              const CliEnvironment& env) {
  const std::vector<PortArgument>& ports = chosenPorts.ports;
  if (setup.command->ServesPorts()) return setup.command->Serve(setup, ports, global.ports);
  if (ports.size() <= 1) {
    RunSetup once = setup;
    if (!ports.empty()) once.port = ports.front();
    once.followed = std::move(chosenPorts.followed);
    return RunOnce(once).status;
  }

  std::vector<RunSetup> perPort;
  for (const PortArgument& port : ports) {
    perPort.push_back(setup);
    perPort.back().port = port;
  }
  GangBoard::Setup board;
  board.stream = env.err;
  board.inPlace = setup.ui.messagesOnTerminal && !setup.options.trace;
  board.terminalColumns = setup.ui.terminalColumns;
  board.quiet = setup.options.quiet;
  return RunGang(std::move(perPort), global.ports, board, env.out, setup.options.json);
}

int Run(int argc, const char* const* argv, const CliEnvironment& env) {
  const platform::QtUsbSerialLookup systemUsb;
  const platform::UsbSerialLookup& usb = env.usb ? *env.usb : systemUsb;
  const bool jsonAsked = JsonAsked(argc, argv);

  CLI::App app{kDescription, platform::kCliProgramName};
  app.require_subcommand(1);
  app.get_formatter()->label("SUBCOMMAND", "COMMAND");
  app.footer(kFooter);
  app.set_version_flag("--version",
                       std::string(platform::kCliProgramName) + " " + PIC32BOOT_VERSION,
                       "print the program's version and exit");
  GlobalOptions global;
  DefineGlobalOptions(app, global);

  const std::vector<std::unique_ptr<Command>> commands = MakeCommands();
  std::vector<CLI::App*> subcommands;
  for (const std::unique_ptr<Command>& command : commands) {
    CLI::App* sub = command->Define(app);
    // Options the command does not know (--port, --json, ...) go to the program's own.
    sub->fallthrough();
    sub->footer(command->NeedsPort() ? kCommandFooter : kOfflineFooter);
    subcommands.push_back(sub);
  }

  try {
    app.parse(argc, argv);
  } catch (const CLI::Success& e) {
    // --help and --version: the text on standard output, status 0.
    std::ostringstream out, err;
    const int status = app.exit(e, out, err);
    std::fputs(out.str().c_str(), env.out);
    std::fputs(err.str().c_str(), env.err);
    return status;
  } catch (const CLI::ParseError& e) {
    return UsageFailure(env, jsonAsked, MissingCommandText(app, e));
  }

  ChosenCommand chosen;
  for (size_t i = 0; i < commands.size(); ++i) {
    if (subcommands[i]->parsed()) chosen = {commands[i].get(), subcommands[i]->get_name()};
  }
  if (!chosen.command) return UsageFailure(env, global.json, "a command is required");

  const ProgramPlace place = CurrentProgramPlace();
  ChosenPorts ports;
  try {
    ports = ChoosePorts(chosen, global, place, usb);
    chosen.command->CheckUsage();
  } catch (const UsageError& e) {
    return UsageFailure(env, global.json, e.what());
  } catch (const DeviceNotFound& e) {
    return DeviceMissing(env, global.json, e.what());
  }

  const InterruptHandler interrupt;
  const RunOptions options = RunOptionsOf(global);
  if (chosen.command->NeedsPort() && !place.foreignFolder.empty() && !options.quiet) {
    SayForeignFolder(env, place);
  }

  RunSetup setup;
  setup.command = chosen.command;
  setup.commandName = chosen.name;
  setup.interrupt = &interrupt;
  setup.place = place;
  setup.usb = &usb;
  setup.options = options;
  setup.ui = MakeUiSetup(env, global, chosen.command->AssumeYes(), interrupt);
  setup.results = env.out;
  setup.traceStream = env.err;
  setup.arguments = ArgumentsOf(argc, argv);
  return RunChosen(setup, std::move(ports), global, env);
}

}  // namespace

int RunCommandLine(int argc, const char* const* argv, const CliEnvironment& env) {
  return CheckedOutput(env, Run(argc, argv, env));
}

}  // namespace cli

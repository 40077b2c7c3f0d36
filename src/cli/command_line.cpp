#include "command_line.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <iostream>

#include "command.h"
#include "exit_status.h"
#include "terminal_question.h"

namespace cli {
namespace {

constexpr char kProgramName[] = "pic32boot-cli";

constexpr char kDescription[] =
    "pic32boot-cli: the service steps of the PIC32 device's serial bootloader from a terminal:\n"
    "back up the settings, upload firmware, write the settings back.";

constexpr char kPortHelp[] = "the device's port: a number 1..32 or a device path";

constexpr char kFooter[] =
    "PORT is a port number 1..32 of the port map (with the [Ports] bindings of the window's\n"
    "pic32boot.ini) or a device path: /dev/ttyACM0, a /dev/serial/by-id link, a pseudo-terminal.\n"
    "Options may stand before or after the command. Each step asks you to reconnect the device's\n"
    "power and waits for its bootloader; Ctrl-C ends the wait.\n"
    "\n"
    "Exit status: 0 done; 1 device or link failure; 2 wrong usage; 3 file refused (nothing was\n"
    "written to the device); 130 interrupted (Ctrl-C).\n"
    "\n"
    "Example: pic32boot-cli --port /dev/ttyACM0 upload firmware.rom";

constexpr char kCommandFooter[] =
    "-p,--port PORT (the device's port: a number 1..32 or a device path) may stand before or\n"
    "after the command.\n";

int UsageFailure(const std::string& message) {
  std::cerr << kProgramName << ": " << message << "\nRun '" << kProgramName
            << " --help' for more information.\n";
  return kExitUsage;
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

TerminalUiSetup MakeUiSetup(bool assumeYes, const InterruptHandler& interrupt) {
  TerminalUiSetup setup;
  setup.messages = stderr;
  setup.messagesOnTerminal = ::isatty(STDERR_FILENO) != 0;
  winsize size{};
  if (setup.messagesOnTerminal && ::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 &&
      size.ws_col > 0) {
    setup.terminalColumns = size.ws_col;
  }
  setup.assumeYes = assumeYes;
  const int wakeFd = interrupt.WakeFd();
  setup.ask = [wakeFd](const std::string& question) { return AskOnTerminal(question, wakeFd); };
  setup.interrupted = [&interrupt] { return interrupt.Received(); };
  return setup;
}

}  // namespace

int RunCommandLine(int argc, const char* const* argv) {
  CLI::App app{kDescription, kProgramName};
  app.require_subcommand(1);
  app.get_formatter()->label("SUBCOMMAND", "COMMAND");
  app.footer(kFooter);
  std::string portText;
  app.add_option("-p,--port", portText, kPortHelp)->type_name("PORT");

  const std::vector<std::unique_ptr<Command>> commands = MakeCommands();
  std::vector<CLI::App*> subcommands;
  for (const std::unique_ptr<Command>& command : commands) {
    CLI::App* sub = command->Define(app);
    // Options the command does not know (--port) go to the program's own.
    sub->fallthrough();
    if (command->NeedsPort()) sub->footer(kCommandFooter);
    subcommands.push_back(sub);
  }

  try {
    app.parse(argc, argv);
  } catch (const CLI::Success& e) {
    return app.exit(e);  // --help: the text on standard output, status 0
  } catch (const CLI::ParseError& e) {
    return UsageFailure(MissingCommandText(app, e));
  }

  Command* chosen = nullptr;
  for (size_t i = 0; i < commands.size(); ++i) {
    if (subcommands[i]->parsed()) chosen = commands[i].get();
  }
  if (!chosen) return UsageFailure("a command is required");

  std::optional<PortArgument> port;
  try {
    if (chosen->NeedsPort()) {
      if (portText.empty()) {
        throw UsageError(
            "--port PORT is required: a port number 1..32 or a device path such as "
            "/dev/ttyACM0");
      }
      port = ParsePortArgument(portText);
    }
    chosen->CheckUsage();
  } catch (const UsageError& e) {
    return UsageFailure(e.what());
  }

  const InterruptHandler interrupt;
  TerminalUi ui(MakeUiSetup(chosen->AssumeYes(), interrupt));
  const platform::UiScope uiScope(ui);
  CommandContext context{ui, interrupt, CurrentProgramPlace(), port, stdout};
  return chosen->Run(context);
}

}  // namespace cli

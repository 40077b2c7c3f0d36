/*
 * Runs the power-cycle command under /bin/sh -c with the port path added to the environment, stdin
 * from /dev/null and both output streams in one pipe. The tail of that output is kept, the child
 * is reaped, and any failure is worded with the output's last non-blank line.
 */
#include "station/power_cycle.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "station/station_texts.h"
#include "text_escape.h"

extern char** environ;

namespace cli {
namespace {

// Output kept to say why the command failed: its end, where the reason usually is.
constexpr size_t kOutputKept = 4096;

// The last line of `output` that holds anything but spaces.
std::string LastLine(const std::string& output) {
  size_t end = output.size();
  while (end > 0) {
    // Steps back one line at a time from the end; for "a\nb\n" the empty piece after the last
    // newline is skipped and "b" is returned.
    const size_t start = output.rfind('\n', end - 1);
    const size_t from = start == std::string::npos ? 0 : start + 1;
    const std::string line = output.substr(from, end - from);
    if (line.find_first_not_of(" \t\r") != std::string::npos) return line;
    if (start == std::string::npos) break;
    end = start;
  }
  return {};
}

PowerCycleResult Failed(const std::string& how, const std::string& output) {
  const std::string line = LastLine(output);
  // Output with no such line ends the message with a period instead of a colon.
  return {false, texts::kStationPowerCycleFailed + how + ")" +
                     (line.empty() ? std::string(".") : ": " + platform::TerminalSafe(line))};
}

}  // namespace

PowerCycleResult RunPowerCycle(const std::string& command, const std::string& portPath) {
  // The environment of this program, with the port added (or put in place of an older value).
  const std::string variable = std::string(kPowerCyclePortVariable) + "=" + portPath;
  std::vector<char*> env;
  // Every existing PIC32BOOT_PORT entry is dropped so the child sees only the new value; names
  // that merely begin with it, without '=' right after, are kept.
  for (char** e = environ; *e; ++e) {
    if (std::strncmp(*e, kPowerCyclePortVariable, std::strlen(kPowerCyclePortVariable)) == 0 &&
        (*e)[std::strlen(kPowerCyclePortVariable)] == '=') {
      continue;
    }
    env.push_back(*e);
  }
  env.push_back(const_cast<char*>(variable.c_str()));
  env.push_back(nullptr);

  int fds[2];
  // Close-on-exec keeps both pipe ends out of the child; the write end reaches it only through the
  // dup2 actions.
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    return Failed(texts::kStationPowerCycleNotRun + std::string(std::strerror(errno)), {});
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
  std::string shell = "/bin/sh";
  std::string dashC = "-c";
  std::string text = command;
  char* argv[] = {shell.data(), dashC.data(), text.data(), nullptr};
  pid_t pid = -1;
  const int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv, env.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  if (spawned != 0) {
    ::close(fds[0]);
    return Failed(texts::kStationPowerCycleNotRun + std::string(std::strerror(spawned)), {});
  }

  // With the parent's write end closed, read returns end of file once every holder of the write
  // end has exited.
  std::string output;
  char buffer[1024];
  for (;;) {
    const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
    if (n > 0) {
      output.append(buffer, static_cast<size_t>(n));
      // Trimming only past twice the kept size avoids erasing on every read: at 8193 bytes the
      // first 4097 go, leaving 4096.
      if (output.size() > 2 * kOutputKept) output.erase(0, output.size() - kOutputKept);
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  ::close(fds[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR)
      return Failed(texts::kStationPowerCycleNotRun + std::string(std::strerror(errno)), output);
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return {true, {}};
  if (WIFSIGNALED(status)) {
    return Failed(texts::kStationPowerCycleSignal + std::to_string(WTERMSIG(status)), output);
  }
  return Failed(texts::kStationPowerCycleCode + std::to_string(WEXITSTATUS(status)), output);
}

}  // namespace cli

// Devices that leave and come back (--arrivals): the options, the device of each arrival, and the
// real pic32boot-sim program, whose device leaves on SIGUSR1 or after the host's silence, closing
// its pty and removing its link, and comes back as a new device with the next serial number.

#include "arrivals.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "dump.h"
#include "options.h"
#include "test_support.h"
#include "unique_fd.h"

// posix_spawn is handed the test's own environment, so the spawned simulator sees the same
// variables as the test.
extern char** environ;

namespace {

using simtest::Hex;

bool Parse(const std::vector<std::string>& args, sim::ServerOptions& options, std::string& error) {
  return sim::ParseCommandLine(args, options, error);
}

// With no arguments the arrival count stays 0, so no arrival options are active. The second parse
// also shows `--away=0x20` taking both the `=` form and a hexadecimal value (32), and `2,4`
// becoming the set {2, 4}.
TEST(ArrivalOptions, ReachTheirFieldsAndDefaultToOneDeviceThatStays) {
  sim::ServerOptions defaults;
  std::string error;
  ASSERT_TRUE(Parse({}, defaults, error)) << error;
  EXPECT_EQ(defaults.arrivals.count, 0u);

  sim::ServerOptions o;
  ASSERT_TRUE(Parse({"--arrivals", "5", "--leave-idle", "700", "--away=0x20", "--serial-prefix",
                     "LINE2-", "--fault-arrivals", "2,4"},
                    o, error))
      << error;
  EXPECT_EQ(o.arrivals.count, 5u);
  EXPECT_EQ(o.arrivals.leaveIdleMs, 700u);
  EXPECT_EQ(o.arrivals.awayMs, 0x20u);
  EXPECT_EQ(o.arrivals.serialPrefix, "LINE2-");
  EXPECT_EQ(o.arrivals.faultArrivals, (std::set<uint32_t>{2, 4}));
}

struct BadArrivalCase {
  std::vector<std::string> args;
  const char* message;
};

// Each case must fail to parse, and its error must contain the expected text as a substring, not
// match it whole. The leave, away and prefix options are refused without `--arrivals`. For
// `--fault-arrivals`, a zero, an empty item between commas and a trailing comma are each refused.
class BadArrivalOptions : public testing::TestWithParam<BadArrivalCase> {};

TEST_P(BadArrivalOptions, AreRefusedWithAClearMessage) {
  sim::ServerOptions o;
  std::string error;
  EXPECT_FALSE(Parse(GetParam().args, o, error));
  EXPECT_NE(error.find(GetParam().message), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(
    Args, BadArrivalOptions,
    testing::Values(
        BadArrivalCase{{"--arrivals", "0"}, "--arrivals: at least 1"},
        BadArrivalCase{{"--arrivals", "two"}, "--arrivals: 'two' is not a number"},
        BadArrivalCase{{"--leave-idle", "100"}, "only go with --arrivals"},
        BadArrivalCase{{"--away", "100"}, "only go with --arrivals"},
        BadArrivalCase{{"--serial-prefix", "X"}, "only go with --arrivals"},
        BadArrivalCase{{"--arrivals", "3", "--fault-arrivals", "0"}, "--fault-arrivals: '0'"},
        BadArrivalCase{{"--arrivals", "3", "--fault-arrivals", "1,,2"}, "--fault-arrivals: '1,,2'"},
        BadArrivalCase{{"--arrivals", "3", "--fault-arrivals", "2,"}, "--fault-arrivals: '2,'"}));

// With the default prefix, the number is padded to four digits: arrival 1 gives SIM0001 and
// arrival 12 gives SIM0012.
TEST(ArrivalDevice, EachArrivalHasItsSerialNumberAndTheFaultsOnlyWhereListed) {
  sim::ServerOptions o;
  std::string error;
  ASSERT_TRUE(Parse({"--arrivals", "12", "--fault", "drop", "--fault", "busy:at=2"}, o, error));
  EXPECT_EQ(sim::ArrivalSerial(o.arrivals, 1), "SIM0001");
  EXPECT_EQ(sim::ArrivalSerial(o.arrivals, 12), "SIM0012");
  // Without --fault-arrivals every device has the faults.
  EXPECT_EQ(sim::ArrivalDevice(o, 7).faults.size(), 2u);

  // Parsing into the same options keeps the first call's `--arrivals 12` and both faults, which
  // the checks below rely on. The number 10000 is wider than four digits and is printed in full.
  ASSERT_TRUE(Parse({"--fault-arrivals", "2,3", "--serial-prefix", "B-"}, o, error)) << error;
  EXPECT_EQ(sim::ArrivalSerial(o.arrivals, 10000), "B-10000");
  // With `--fault-arrivals 2,3`, only arrivals 2 and 3 carry the two faults; arrivals 1 and 4
  // carry none.
  EXPECT_TRUE(sim::ArrivalDevice(o, 1).faults.empty());
  EXPECT_EQ(sim::ArrivalDevice(o, 2).faults.size(), 2u);
  EXPECT_EQ(sim::ArrivalDevice(o, 3).faults.size(), 2u);
  EXPECT_TRUE(sim::ArrivalDevice(o, 4).faults.empty());
}

// pic32boot-sim with its standard output read line by line.
class Arrivals {
 public:
  // The program path is put in front as argv[0]. The argv pointers point into `args`, which lives
  // until the constructor returns, after posix_spawn has copied them. The pipe is close-on-exec,
  // so the child keeps only the write end that dup2 places on its standard output. The parent's
  // copy of that end closes when `writeEnd` goes out of scope, so a read sees end-of-file once the
  // child exits.
  explicit Arrivals(std::vector<std::string> args) {
    args.insert(args.begin(), PIC32BOOT_SIM_PATH);
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return;
    out_.Reset(fds[0]);
    const sim::UniqueFd writeEnd(fds[1]);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, writeEnd.Get(), STDOUT_FILENO);
    // posix_spawn reports failure by its return value; pid_ is reset to -1 so that neither the
    // destructor nor Signal acts on a garbage pid.
    if (::posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  // Killing and reaping here keeps a test that stops early from leaving a running simulator or a
  // zombie behind.
  ~Arrivals() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  // A copy would kill and wait for the same pid twice and share the pipe's descriptor.
  Arrivals(const Arrivals&) = delete;
  Arrivals& operator=(const Arrivals&) = delete;

  // The next line it prints; empty when none comes within 10 s.
  std::string NextLine() {
    std::string line;
    for (;;) {
      pollfd p{out_.Get(), POLLIN, 0};
      char c = 0;
      // One byte is read at a time, so nothing past the newline is taken from the pipe before the
      // next call. A timeout, end-of-file or read error returns whatever part of the line has
      // arrived.
      if (::poll(&p, 1, 10000) <= 0 || ::read(out_.Get(), &c, 1) != 1) return line;
      if (c == '\n') return line;
      line += c;
    }
  }
  void Signal(int signo) const { ::kill(pid_, signo); }
  // Sends SIGTERM and returns the exit code; -1 when it did not end normally.
  int Stop() {
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    // Once the child is reaped its pid may be reused, so the destructor must not signal it again.
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_ = -1;
  sim::UniqueFd out_;
};

// O_NOCTTY keeps the pty from becoming the test's controlling terminal. Raw mode lets the binary
// frames pass without line editing or translation. If open fails, the invalid descriptor is
// returned as is.
sim::UniqueFd OpenRaw(const std::string& path) {
  sim::UniqueFd fd(::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC));
  termios raw{};
  if (fd.Valid() && ::tcgetattr(fd.Get(), &raw) == 0) {
    ::cfmakeraw(&raw);
    ::tcsetattr(fd.Get(), TCSANOW, &raw);
  }
  return fd;
}

// Sends `request` on `fd` and reads its echo and a reply of `replyBytes`.
std::vector<uint8_t> Exchange(int fd, const std::vector<uint8_t>& request, size_t replyBytes) {
  // A short write gives an empty result.
  if (::write(fd, request.data(), request.size()) != static_cast<ssize_t>(request.size())) {
    return {};
  }
  std::vector<uint8_t> bytes;
  // The line echoes the request before the reply. For Identify, that means the request's size plus
  // the size of kIdentifyReply.
  const size_t expected = request.size() + replyBytes;
  while (bytes.size() < expected) {
    pollfd p{fd, POLLIN, 0};
    // Each wait is capped at 10 s. On a timeout the bytes read so far are returned, so a mismatch
    // shows up in the comparison instead of hanging the test.
    if (::poll(&p, 1, 10000) <= 0) break;
    uint8_t buffer[64];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    bytes.insert(bytes.end(), buffer, buffer + n);
  }
  return bytes;
}

std::vector<uint8_t> Identify(int fd) {
  return Exchange(fd, simtest::kIdentify, simtest::kIdentifyReply.size());
}

std::string LinkTarget(const std::string& link) {
  char target[4096];
  // readlink does not add a terminator, so the length it returns builds the string. A missing link
  // gives an empty string.
  const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
  return n < 0 ? std::string() : std::string(target, static_cast<size_t>(n));
}

TEST(ArrivalsProgram, EachDeviceLeavesOnSigusr1AndTheNextArrivesAsANewDevice) {
  TempDir dir;
  const std::string link = dir.File("ttyFIXTURE");
  Arrivals sim({"--arrivals", "2", "--away", "50", "--power-delay", "0", "--link", link, "--dump",
                dir.File("dump"), "--log", dir.File("frames")});
  const std::string first = sim.NextLine();
  // `rfind(prefix, 0) == 0` tests for a prefix. `substr(5)` drops "pty: " and leaves the /dev path
  // that the link must point to.
  ASSERT_EQ(first.rfind("pty: /dev/", 0), 0u) << first;
  EXPECT_EQ(sim.NextLine(), "serial: SIM0001");
  EXPECT_EQ(LinkTarget(link), first.substr(5));

  // The host programs a block into the first device and keeps its port open.
  sim::UniqueFd port = OpenRaw(link);
  ASSERT_TRUE(port.Valid());
  EXPECT_EQ(Identify(port.Get()), simtest::Concat(simtest::kIdentify, simtest::kIdentifyReply));
  const auto program = Hex("0A FC 01 00 14 00 00 00 9D 48");
  // The reply of 8 bytes follows the echo of the 10-byte request.
  EXPECT_EQ(Exchange(port.Get(), program, 8),
            simtest::Concat(program, Hex("08 FC 01 00 14 00 00 E7")));

  sim.Signal(SIGUSR1);
  EXPECT_EQ(sim.NextLine(), "left: SIM0001");
  // The port the host holds is dead: it reads the hang-up (or an error), never more bytes.
  pollfd p{port.Get(), POLLIN, 0};
  // Because the device closed its side, poll reports an event, and it must be a hang-up or an
  // error, not data.
  ASSERT_EQ(::poll(&p, 1, 10000), 1);
  EXPECT_NE(p.revents & (POLLHUP | POLLERR), 0) << p.revents;
  // The dead port is closed before the next arrival is awaited.
  port.Reset();

  const std::string second = sim.NextLine();
  ASSERT_EQ(second.rfind("pty: /dev/", 0), 0u) << second;
  EXPECT_EQ(sim.NextLine(), "serial: SIM0002");
  EXPECT_EQ(LinkTarget(link), second.substr(5));
  sim::UniqueFd again = OpenRaw(link);
  ASSERT_TRUE(again.Valid());
  EXPECT_EQ(Identify(again.Get()), simtest::Concat(simtest::kIdentify, simtest::kIdentifyReply));
  again.Reset();

  // The last device leaves for good: no third arrives, and the link is gone.
  sim.Signal(SIGUSR1);
  EXPECT_EQ(sim.NextLine(), "left: SIM0002");
  struct stat info {};
  // After the last device leaves, lstat fails because the link itself is gone, not just its
  // target.
  EXPECT_NE(::lstat(link.c_str(), &info), 0);
  EXPECT_EQ(sim.Stop(), 0);

  // Each device's stores went to a folder of its own as it left: only the first was programmed.
  EXPECT_TRUE(std::filesystem::exists(dir.File("dump/1/" + sim::BlockFileName(0x9D000000))));
  EXPECT_TRUE(std::filesystem::exists(dir.File("dump/2/settings.bin")));
  EXPECT_FALSE(std::filesystem::exists(dir.File("dump/2/" + sim::BlockFileName(0x9D000000))));
  std::ifstream log(dir.File("frames"));
  std::stringstream text;
  text << log.rdbuf();
  const std::string frames = text.str();
  // The log must show arrival 1, then SIM0001 leaving, then arrival 2, with SIM0002 leaving after
  // arrival 2.
  const size_t arrival2 = frames.find(" EVT arrival 2, serial SIM0002\n");
  ASSERT_NE(arrival2, std::string::npos) << frames;
  EXPECT_LT(frames.find(" EVT arrival 1, serial SIM0001\n"),
            frames.find(" EVT left, serial SIM0001\n"));
  EXPECT_LT(frames.find(" EVT left, serial SIM0001\n"), arrival2);
  EXPECT_NE(frames.find(" EVT left, serial SIM0002\n", arrival2), std::string::npos);
}

// The port is closed when the inner block ends. After 100 ms without host traffic the device
// leaves, and with `--away 0` the next one arrives at once as Q0002.
TEST(ArrivalsProgram, ADeviceLeavesOnceTheHostHasBeenSilent) {
  TempDir dir;
  Arrivals sim({"--arrivals", "3", "--leave-idle", "100", "--away", "0", "--power-delay", "0",
                "--serial-prefix", "Q"});
  const std::string pty = sim.NextLine();
  ASSERT_EQ(pty.rfind("pty: /dev/", 0), 0u) << pty;
  EXPECT_EQ(sim.NextLine(), "serial: Q0001");
  {
    sim::UniqueFd port = OpenRaw(pty.substr(5));
    ASSERT_TRUE(port.Valid());
    EXPECT_EQ(Identify(port.Get()), simtest::Concat(simtest::kIdentify, simtest::kIdentifyReply));
  }
  EXPECT_EQ(sim.NextLine(), "left: Q0001");
  EXPECT_EQ(sim.NextLine().rfind("pty: /dev/", 0), 0u);
  EXPECT_EQ(sim.NextLine(), "serial: Q0002");
  EXPECT_EQ(sim.Stop(), 0);
}

}  // namespace

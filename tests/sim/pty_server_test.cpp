// The real pic32boot-sim program: a host opens its pseudo-terminal in raw mode, exchanges frames,
// and stops it with SIGTERM. Every wait is for an event (a line, bytes, the end of the process),
// bounded by a generous limit that only matters when something is broken.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "bootloader.h"
#include "dump.h"
#include "file_util.h"
#include "frame_codec.h"
#include "loader.h"
#include "settings_layout.h"
#include "test_support.h"
#include "unique_fd.h"

extern char** environ;

namespace {

using simtest::Hex;
using Clock = std::chrono::steady_clock;

constexpr auto kLimit = std::chrono::seconds(10);

int MsLeft(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() < 0 ? 0 : static_cast<int>(left.count());
}

// Reads exactly `count` bytes, or fewer when the limit passes first.
std::vector<uint8_t> ReadBytes(int fd, size_t count) {
  const auto deadline = Clock::now() + kLimit;
  std::vector<uint8_t> bytes;
  while (bytes.size() < count) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, MsLeft(deadline)) <= 0) break;
    uint8_t buffer[256];
    const ssize_t n = ::read(fd, buffer, std::min(sizeof buffer, count - bytes.size()));
    if (n <= 0) break;
    bytes.insert(bytes.end(), buffer, buffer + n);
  }
  return bytes;
}

// The simulator as a child process whose standard output is a pipe to the test.
class SimProcess {
 public:
  explicit SimProcess(std::vector<std::string> args) {
    args.insert(args.begin(), PIC32BOOT_SIM_PATH);
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    int fds[2];
    int errFds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return;
    stdout_.Reset(fds[0]);
    sim::UniqueFd writeEnd(fds[1]);
    if (::pipe2(errFds, O_CLOEXEC) != 0) return;
    stderr_.Reset(errFds[0]);
    sim::UniqueFd errWriteEnd(errFds[1]);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, writeEnd.Get(), STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errWriteEnd.Get(), STDERR_FILENO);
    if (::posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~SimProcess() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  SimProcess(const SimProcess&) = delete;
  SimProcess& operator=(const SimProcess&) = delete;

  bool Started() const { return pid_ > 0; }

  // The first line the program prints.
  std::string FirstLine() {
    std::string line;
    for (;;) {
      const auto byte = ReadBytes(stdout_.Get(), 1);
      if (byte.empty() || byte[0] == '\n') return line;
      line += static_cast<char>(byte[0]);
    }
  }

  // Sends `signal` and waits for the process to end.
  int Stop(int signal) {
    ::kill(pid_, signal);
    return WaitForExit();
  }

  // Waits for the process to end: its end of the output pipe closes when it exits. Returns the
  // wait status, or -1 when it did not end within the limit.
  int WaitForExit() {
    const auto deadline = Clock::now() + kLimit;
    for (;;) {
      pollfd p{stdout_.Get(), POLLIN, 0};
      if (::poll(&p, 1, MsLeft(deadline)) <= 0) return -1;
      char buffer[256];
      if (::read(stdout_.Get(), buffer, sizeof buffer) <= 0) break;
    }
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return status;
  }

  // What the program wrote to standard error; call after WaitForExit or Stop.
  std::string ErrorText() {
    std::string text;
    for (;;) {
      const auto bytes = ReadBytes(stderr_.Get(), 256);
      text.append(bytes.begin(), bytes.end());
      if (bytes.size() < 256) return text;
    }
  }

 private:
  pid_t pid_ = -1;
  sim::UniqueFd stdout_;
  sim::UniqueFd stderr_;
};

sim::UniqueFd OpenRaw(const std::string& path) {
  sim::UniqueFd fd(::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC));
  termios raw{};
  if (fd.Valid() && ::tcgetattr(fd.Get(), &raw) == 0) {
    ::cfmakeraw(&raw);
    ::cfsetspeed(&raw, B19200);
    ::tcsetattr(fd.Get(), TCSANOW, &raw);
  }
  return fd;
}

std::string PtyPath(SimProcess& sim) {
  const std::string line = sim.FirstLine();
  EXPECT_EQ(line.rfind("pty: /dev/", 0), 0u) << line;
  return line.size() > 5 ? line.substr(5) : "";
}

void WriteAll(int fd, const std::vector<uint8_t>& bytes) {
  ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

using simtest::kIdentify;
using simtest::kIdentifyReply;

TEST(PtyServer, AnswersOnThePtyAndDumpsItsStoresOnSigterm) {
  TempDir dir;
  SimProcess sim({"--power-delay", "0", "--dump", dir.File("dump"), "--log", dir.File("frames")});
  ASSERT_TRUE(sim.Started());
  const std::string path = PtyPath(sim);
  sim::UniqueFd port = OpenRaw(path);
  ASSERT_TRUE(port.Valid()) << path;

  WriteAll(port.Get(), kIdentify);
  EXPECT_EQ(ReadBytes(port.Get(), 6 + 13), simtest::Concat(kIdentify, kIdentifyReply));
  const auto program = Hex("0A FC 01 00 14 00 00 00 9D 48");
  WriteAll(port.Get(), program);
  EXPECT_EQ(ReadBytes(port.Get(), 10 + 8),
            simtest::Concat(program, Hex("08 FC 01 00 14 00 00 E7")));

  const int status = sim.Stop(SIGTERM);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);

  std::vector<uint8_t> settings;
  std::vector<uint8_t> block;
  std::string error;
  ASSERT_TRUE(sim::ReadWholeFile(dir.File("dump/settings.bin"), 1 << 20, settings, error)) << error;
  EXPECT_EQ(settings, sim::FactorySettings(sim::kDefaultFatVersion));
  ASSERT_TRUE(
      sim::ReadWholeFile(dir.File("dump/" + sim::BlockFileName(0x9D000000)), 1 << 20, block, error))
      << error;
  EXPECT_EQ(block, std::vector<uint8_t>(sim::kBlockSize, 0xFF));

  std::ifstream log(dir.File("frames"));
  std::stringstream text;
  text << log.rdbuf();
  EXPECT_NE(text.str().find(" H>D 06 FC 01 00 01 FC\n"), std::string::npos) << text.str();
  EXPECT_NE(text.str().find(" D>H 0D FC 01 00 01 07 02 81 53 49 4D 01 81\n"), std::string::npos);
}

// With --wire-baud the echo and the reply cross the pty no faster than the line would carry them:
// at 2400 baud the 19 bytes of an Identify exchange take 87.1 ms, and the reply 2 ms more.
TEST(PtyServer, WireBaudPacesTheEchoAndTheReply) {
  SimProcess sim({"--power-delay", "0", "--wire-baud", "2400"});
  ASSERT_TRUE(sim.Started());
  sim::UniqueFd port = OpenRaw(PtyPath(sim));
  ASSERT_TRUE(port.Valid());
  const auto start = Clock::now();
  WriteAll(port.Get(), kIdentify);
  const auto echo = ReadBytes(port.Get(), 6);
  const auto echoed = Clock::now();
  const auto reply = ReadBytes(port.Get(), 13);
  const auto replied = Clock::now();
  EXPECT_EQ(echo, kIdentify);
  EXPECT_EQ(reply, kIdentifyReply);
  EXPECT_GE(echoed - start, std::chrono::microseconds(sim::LineTimeUs(6, 2400)));
  EXPECT_GE(replied - start, std::chrono::microseconds(sim::LineTimeUs(19, 2400) + 2000));
  const int status = sim.Stop(SIGTERM);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// The bootloader wait closes and reopens the port between tries; the line must survive it.
TEST(PtyServer, HostMayCloseAndReopenThePortThroughTheLink) {
  TempDir dir;
  const std::string link = dir.File("ttySIM");
  SimProcess sim({"--power-delay", "0", "--no-echo", "--link", link});
  ASSERT_TRUE(sim.Started());
  PtyPath(sim);
  for (int i = 0; i < 20; ++i) {
    sim::UniqueFd port = OpenRaw(link);
    ASSERT_TRUE(port.Valid()) << "open " << i;
    WriteAll(port.Get(), kIdentify);
    ASSERT_EQ(ReadBytes(port.Get(), 13), kIdentifyReply) << "open " << i;
  }
  const int status = sim.Stop(SIGINT);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(link)));
}

// An existing symlink at the link path is replaced; at exit the link is removed only while it is
// still the simulator's own.
TEST(PtyServer, LinkReplacesASymlinkAndLeavesAnotherProgramsLinkAtExit) {
  TempDir dir;
  const std::string link = dir.File("ttySIM");
  std::filesystem::create_symlink("/dev/null", link);
  SimProcess sim({"--link", link});
  ASSERT_TRUE(sim.Started());
  const std::string path = PtyPath(sim);
  EXPECT_EQ(std::filesystem::read_symlink(link), path);

  std::filesystem::remove(link);
  std::filesystem::create_symlink("/dev/zero", link);
  const int status = sim.Stop(SIGTERM);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(std::filesystem::read_symlink(link), "/dev/zero");
  // No temporary link is left behind next to it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
}

TEST(PtyServer, LinkRefusesToReplaceARegularFile) {
  TempDir dir;
  const std::string link = dir.File("ttySIM");
  const std::vector<uint8_t> content = Hex("01 02 03");
  std::string error;
  ASSERT_TRUE(sim::WriteFileAtomically(link, content, error)) << error;
  SimProcess sim({"--link", link});
  ASSERT_TRUE(sim.Started());
  const int status = sim.WaitForExit();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
  EXPECT_NE(sim.ErrorText().find(link + " exists and is not a symlink"), std::string::npos);
  EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(link)));
  std::vector<uint8_t> after;
  ASSERT_TRUE(sim::ReadWholeFile(link, 1 << 20, after, error)) << error;
  EXPECT_EQ(after, content);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
}

struct DumpPathCase {
  const char* name;
  const char* path;  // inside the test's folder, which holds a regular file "file"
  const char* message;
};

class DumpPathTest : public testing::TestWithParam<DumpPathCase> {};

// A --dump folder that cannot be made or written is reported at start-up, before serving.
TEST_P(DumpPathTest, BadFolderEndsTheStartWithStatus1) {
  TempDir dir;
  std::string error;
  ASSERT_TRUE(sim::WriteFileAtomically(dir.File("file"), Hex("00"), error)) << error;
  SimProcess sim({"--dump", dir.File(GetParam().path)});
  ASSERT_TRUE(sim.Started());
  EXPECT_EQ(sim.FirstLine(), "");
  const int status = sim.WaitForExit();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
  const std::string text = sim.ErrorText();
  EXPECT_NE(text.find("--dump: "), std::string::npos) << text;
  EXPECT_NE(text.find(GetParam().message), std::string::npos) << text;
}

INSTANTIATE_TEST_SUITE_P(Paths, DumpPathTest,
                         testing::Values(DumpPathCase{"UnderARegularFile", "file/dump",
                                                      "cannot create folder"},
                                         DumpPathCase{"ARegularFile", "file", "file"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A frame log that can no longer be written stops the simulator with status 1.
TEST(PtyServer, LogWriteFailureEndsWithStatus1) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  SimProcess sim({"--power-delay", "0", "--log", "/dev/full"});
  ASSERT_TRUE(sim.Started());
  sim::UniqueFd port = OpenRaw(PtyPath(sim));
  ASSERT_TRUE(port.Valid());
  WriteAll(port.Get(), kIdentify);
  const int status = sim.WaitForExit();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
  EXPECT_NE(sim.ErrorText().find("cannot write log file /dev/full"), std::string::npos);
}

TEST(PtyServer, MakeRomWritesTheFileForItsOwnTypeAndVersion) {
  TempDir dir;
  SimProcess sim({"--type", "9", "--version", "0x8000", "--make-rom", dir.File("fw.rom"),
                  "--blocks", "1", "--base", "0x1D000000"});
  ASSERT_TRUE(sim.Started());
  const int status = sim.WaitForExit();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  std::vector<uint8_t> rom;
  std::string error;
  ASSERT_TRUE(sim::ReadWholeFile(dir.File("fw.rom"), 1 << 20, rom, error)) << error;
  ASSERT_EQ(rom.size(), 4096u + 7);
  EXPECT_EQ(std::vector<uint8_t>(rom.end() - 7, rom.end()), Hex("09 00 80 00 00 00 1D"));
}

// A 241 loader programs a block sent over the pty and dumps its flash as loader_image.bin.
TEST(PtyServer, LoaderProgramsOverThePtyAndDumpsItsImage) {
  TempDir dir;
  SimProcess sim({"--power-delay", "0", "--no-echo", "--loader", "241", "--loader-type", "65",
                  "--loader-variant", "2", "--loader-id", "A1B2C3D4E5F6", "--dump",
                  dir.File("dump")});
  ASSERT_TRUE(sim.Started());
  sim::UniqueFd port = OpenRaw(PtyPath(sim));
  ASSERT_TRUE(port.Valid());

  WriteAll(port.Get(), sim::BuildRequest(241, sim::kLoaderIdentify));
  EXPECT_EQ(ReadBytes(port.Get(), 18),
            sim::BuildFrame(241, 1, 1, Hex("41 00 00 00 20 00 A1 B2 C3 D4 E5 F6")));
  std::vector<uint8_t> block(1536);
  for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<uint8_t>(i * 13 + 5);
  for (uint8_t c = 0; c < 12; ++c) {
    std::vector<uint8_t> args(1 + 128, c);  // the chunk number, then the chunk's bytes
    std::copy_n(block.begin() + c * 128, 128, args.begin() + 1);
    WriteAll(port.Get(), sim::BuildRequest(241, sim::kLoaderLoadChunk, args));
    ASSERT_EQ(ReadBytes(port.Get(), 6), sim::BuildFrame(241, 1, 10, {})) << int{c};
  }
  WriteAll(port.Get(), sim::BuildRequest(241, sim::kLoaderProgramBlock, Hex("00 00 00")));
  ASSERT_EQ(ReadBytes(port.Get(), 6), sim::BuildFrame(241, 1, 20, {}));

  const int status = sim.Stop(SIGTERM);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  std::vector<uint8_t> image;
  std::string error;
  ASSERT_TRUE(sim::ReadWholeFile(dir.File("dump/loader_image.bin"), 1 << 20, image, error))
      << error;
  EXPECT_EQ(image, block);
}

// A pty cannot refuse the host's speed; at a --refuse-baud speed the device does not hear it.
TEST(PtyServer, RefusedSpeedIsNotHeard) {
  TempDir dir;
  SimProcess sim({"--power-delay", "0", "--loader", "240", "--refuse-baud", "4800", "--log",
                  dir.File("frames")});
  ASSERT_TRUE(sim.Started());
  sim::UniqueFd port = OpenRaw(PtyPath(sim));
  ASSERT_TRUE(port.Valid());
  const auto identify = sim::BuildRequest(240, sim::kLoaderIdentify);
  auto setSpeed = [&port](speed_t speed) {
    termios tio{};
    ASSERT_EQ(::tcgetattr(port.Get(), &tio), 0);
    ::cfsetspeed(&tio, speed);
    ASSERT_EQ(::tcsetattr(port.Get(), TCSANOW, &tio), 0);
  };

  setSpeed(B4800);
  WriteAll(port.Get(), identify);
  // The echo comes back once the simulator has taken the bytes in, so the speed is changed after.
  ASSERT_EQ(ReadBytes(port.Get(), 6), identify);
  setSpeed(B19200);
  WriteAll(port.Get(), identify);
  EXPECT_EQ(ReadBytes(port.Get(), 6 + 9),
            simtest::Concat(identify, sim::BuildFrame(240, 1, 1, Hex("03 97 02"))));

  const int status = sim.Stop(SIGTERM);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  std::ifstream log(dir.File("frames"));
  std::string line;
  std::vector<std::string> frames;
  int unheard = 0;
  while (std::getline(log, line)) {
    if (line.find(" H>D ") != std::string::npos) frames.push_back(line);
    if (line.find(" EVT not heard: 6 bytes at 4800 baud") != std::string::npos) ++unheard;
  }
  EXPECT_EQ(frames.size(), 1u);
  EXPECT_EQ(unheard, 1);
}

// A pseudo-terminal pair made by the test: its slave stands for an existing serial device (a
// USB gadget's /dev/ttyGS0), its master for the host at the other end of the cable. Closing the
// master is the host side going away, as an unplugged gadget hangs up its tty.
class HostEnd {
 public:
  HostEnd() {
    master_.Reset(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
    char name[256];
    if (!master_.Valid() || ::grantpt(master_.Get()) != 0 || ::unlockpt(master_.Get()) != 0 ||
        ::ptsname_r(master_.Get(), name, sizeof name) != 0) {
      master_.Reset();
      return;
    }
    slavePath_ = name;
    // The host's end is raw; the device's end keeps the terminal's cooked defaults (echo, line
    // editing) until the simulator sets it raw.
    termios raw{};
    ::tcgetattr(master_.Get(), &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(master_.Get(), TCSANOW, &raw);
  }
  bool Valid() const { return master_.Valid(); }
  int Fd() const { return master_.Get(); }
  const std::string& DevicePath() const { return slavePath_; }
  void Unplug() { master_.Reset(); }

 private:
  sim::UniqueFd master_;
  std::string slavePath_;
};

// Waits until the file at `path` holds `text`, at most kLimit; returns the file's text.
std::string WaitForText(const std::string& path, const std::string& text) {
  const auto deadline = Clock::now() + kLimit;
  for (;;) {
    std::ifstream file(path);
    std::stringstream all;
    all << file.rdbuf();
    if (all.str().find(text) != std::string::npos || Clock::now() > deadline) return all.str();
    ::usleep(10000);
  }
}

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// --tty serves an existing terminal set raw: the host hears the echo once (no line discipline
// echo of its own) and the reply. When the host side goes (an unplug) the device loses its power
// and the log says so; when a device comes back under the same name (here a symlink moved to a new
// terminal, as udev does for a re-plugged gadget) the same simulator answers it.
TEST(TtyServer, ServesAnExistingTerminalRawAcrossAnUnplugAndAReplug) {
  TempDir dir;
  const std::string device = dir.File("ttyGS0");
  auto first = std::make_unique<HostEnd>();
  ASSERT_TRUE(first->Valid());
  std::filesystem::create_symlink(first->DevicePath(), device);
  const std::string log = dir.File("frames");
  SimProcess sim({"--tty", device, "--power-delay", "0", "--log", log});
  ASSERT_TRUE(sim.Started());
  EXPECT_EQ(sim.FirstLine(), "tty: " + device);

  WriteAll(first->Fd(), kIdentify);
  EXPECT_EQ(ReadBytes(first->Fd(), 6 + 13), simtest::Concat(kIdentify, kIdentifyReply));
  // Nothing more: a cooked terminal would have echoed the request a second time.
  pollfd p{first->Fd(), POLLIN, 0};
  EXPECT_EQ(::poll(&p, 1, 200), 0);

  first->Unplug();
  EXPECT_NE(WaitForText(log, "EVT line hung up").find("device powered off"), std::string::npos);

  HostEnd second;
  ASSERT_TRUE(second.Valid());
  std::filesystem::remove(device);
  std::filesystem::create_symlink(second.DevicePath(), device);
  EXPECT_NE(WaitForText(log, "EVT line reopened: " + device).find("line reopened"),
            std::string::npos);
  WriteAll(second.Fd(), kIdentify);
  EXPECT_EQ(ReadBytes(second.Fd(), 6 + 13), simtest::Concat(kIdentify, kIdentifyReply));

  const int status = sim.Stop(SIGTERM);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  const std::string text = WaitForText(log, "");
  EXPECT_NE(text.find("EVT host back on " + device + " (plugged in again)"), std::string::npos)
      << text;
  // Powered off by the unplug: the Identify after it is a new power-up.
  EXPECT_EQ(Count(text, "EVT power-up"), 2u) << text;
}

struct BadTtyCase {
  const char* name;
  const char* path;
  const char* message;
};

class BadTty : public testing::TestWithParam<BadTtyCase> {};

TEST_P(BadTty, EndsTheStartWithStatus1) {
  SimProcess sim({"--tty", GetParam().path});
  ASSERT_TRUE(sim.Started());
  EXPECT_EQ(sim.FirstLine(), "");
  const int status = sim.WaitForExit();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
  EXPECT_NE(sim.ErrorText().find(GetParam().message), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, BadTty,
    testing::Values(BadTtyCase{"Missing", "/nonexistent/ttyGS0",
                               "cannot open /nonexistent/ttyGS0: No such file or directory"},
                    BadTtyCase{"NotATerminal", "/dev/null", "/dev/null is no serial device"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PtyServer, BadOptionEndsWithStatus2) {
  SimProcess sim({"--version", "70000"});
  ASSERT_TRUE(sim.Started());
  const int status = sim.WaitForExit();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << status;
}

}  // namespace

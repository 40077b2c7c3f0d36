// Times the service steps end to end: pic32boot-cli (and the window, offscreen) against
// pic32boot-sim on a pseudo-terminal, each run in a child process measured by wait4. Prints one
// table: exchanges (H>D lines of the simulator's frame log), wall seconds, the floor, processor
// seconds and peak memory of the tool.
//
// The floor of a run is what the protocol and the line cannot do without:
//   instant device: 2 ms before every request (the pause of line mode 2), nothing else;
//   timed line (--wire-baud B): those 2 ms plus, for every exchange, the line time of the request
//   and of the reply, 11 bit times a byte at B baud. The echo is the request heard back on the
//   bus while it is sent, so the request's line time is counted once.
// The device's processing times are 0 in every run, so they add nothing. The simulator runs at
// real-time priority (SCHED_FIFO 10) where the bench may set it, as a real device has a processor
// of its own; --sim-normal leaves it at normal priority.
//
// Usage: bench_service [--blocks N] [--baud B] [--repeat N] [--skip-wire] [--skip-window]
//                      [--window-wire] [--keep DIR] [--cli PATH] [--window PATH] [--sim-normal]
//                      [--skip-raw] [--only TEXT]...
// --blocks: the image's size (default 128 blocks, 512 KiB); --baud: the timed line's speed
// (default 19200); --repeat: runs of each case against the instant device, the median shown
// (default 3; the timed line's cases run once); --skip-wire, --skip-window: leave those cases
// out; --window-wire: the window's upload on the timed line too; --keep: keep the frame logs and
// outputs there; --cli and --window: run another build of pic32boot-cli or bench_window_upload,
// for a comparison; --skip-raw: leave out the bare exchanges of bench_raw_exchange, which show
// what the machine itself (pseudo-terminal, simulator, processor wake-ups) costs per exchange;
// --only: only the cases whose name contains TEXT (repeatable), e.g. --only "cli upload" --only bare.

#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "processes.h"

namespace {

namespace fs = std::filesystem;
using SteadyClock = std::chrono::steady_clock;

constexpr double kPauseS = 0.002;   // before every request in line mode 2
constexpr double kBitsPerByte = 11;  // start bit, 8 data bits, 2 stop bits
constexpr int kSettingsPages = 127;

// Everything a descriptor gives until its end.
std::string ReadAll(int fd) {
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      text.append(buffer, static_cast<size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      return text;
    }
  }
}

double Seconds(const timeval& t) {
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

// One run of a tool in a child process.
struct ToolRun {
  int status = -1;  // exit status (128 + a signal that ended it), -1 when it did not start
  double wallS = 0;
  double cpuS = 0;  // user + system
  long peakKb = 0;  // maximum resident set size
  std::string out;  // its standard output
};

ToolRun RunTool(const std::vector<std::string>& args, const std::string& errPath,
                const std::vector<std::string>& extraEnv = {}) {
  ToolRun run;
  bench::Pipe out;
  const auto start = SteadyClock::now();
  bench::Process tool(args, out.write, errPath, extraEnv);
  out.CloseWrite();
  if (!tool.Started()) return run;
  run.out = ReadAll(out.read);
  rusage usage{};
  run.status = tool.Wait(-1, &usage);
  run.wallS = std::chrono::duration<double>(SteadyClock::now() - start).count();
  run.cpuS = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
  run.peakKb = usage.ru_maxrss;
  return run;
}

// What the frame log says about a run.
struct LogFigures {
  long exchanges = 0;    // requests the device took (H>D lines)
  long replies = 0;      // replies it sent (D>H lines)
  long lineBytes = 0;    // bytes of all requests and replies
  double floorS = 0;     // see the top of the file
  // From the moment the first request reached the device to the moment the last reply reached
  // the host, on the device's clock (whole milliseconds), and the floor of that span: the floor
  // less the first request's pause and line time.
  double sessionS = 0;
  double sessionFloorS = 0;
};

size_t HexByteCount(const std::string& text) {
  std::istringstream in(text);
  std::string word;
  size_t n = 0;
  while (in >> word) ++n;
  return n;
}

LogFigures ReadLog(const std::string& path, uint32_t baud) {
  LogFigures f;
  std::ifstream in(path);
  std::string line;
  long firstMs = -1;
  long lastMs = -1;
  long firstRequestBytes = 0;
  while (std::getline(in, line)) {
    const size_t space = line.find(' ');
    if (space == std::string::npos || line.size() < space + 5) continue;
    const long ms = std::atol(line.c_str());
    const std::string tag = line.substr(space + 1, 3);
    const std::string bytes = line.substr(space + 5);
    if (tag == "H>D") {
      ++f.exchanges;
      f.lineBytes += static_cast<long>(HexByteCount(bytes));
      if (firstMs < 0) {
        firstMs = ms;
        firstRequestBytes = static_cast<long>(HexByteCount(bytes));
      }
    } else if (tag == "D>H") {
      ++f.replies;
      f.lineBytes += static_cast<long>(HexByteCount(bytes));
      lastMs = ms;
    }
  }
  f.floorS = static_cast<double>(f.exchanges) * kPauseS;
  if (baud != 0) f.floorS += static_cast<double>(f.lineBytes) * kBitsPerByte / baud;
  if (firstMs >= 0 && lastMs >= firstMs) {
    f.sessionS = static_cast<double>(lastMs - firstMs) / 1000;
    f.sessionFloorS = f.floorS - kPauseS;
    if (baud != 0) f.sessionFloorS -= static_cast<double>(firstRequestBytes) * kBitsPerByte / baud;
  }
  return f;
}

struct Paths {
  std::string sim = PIC32BOOT_SIM_PATH;
  std::string cli = PIC32BOOT_CLI_PATH;
  std::string window = PIC32BOOT_WINDOW_BENCH_PATH;
  std::string raw = PIC32BOOT_RAW_BENCH_PATH;
  std::string work;
  bool simulatorRealTime = true;
};

struct Case {
  std::string name;
  std::string tool;     // "cli", "window", or "raw" (bench_raw_exchange: the machine's floor)
  std::string command;  // "upload" or "backup"
  uint16_t version;     // DeviceVersion: above 0x8000 128-byte chunks, else 32
  uint32_t baud;        // 0: the instant device
  int count = 0;        // "raw": its exchanges
};

void PrintHeader() {
  std::printf("%-40s %-7s %9s %8s %8s %6s %8s %6s %7s %6s %8s %7s\n", "run", "line", "exchanges",
              "wall s", "floor s", "ratio", "sess. s", "ratio", "cpu s", "cpu %", "peak MiB",
              "over us");
}

// One run of a case: the tool's figures, the frame log's, and lines to print under the row.
struct Measured {
  ToolRun run;
  LogFigures log;
  std::vector<std::string> notes;
  bool ok = false;
};

Measured MeasureOnce(const Case& c, const Paths& paths, int index) {
  Measured m;
  const std::string tag = c.tool + "-" + c.command + "-" + std::to_string(c.version) + "-" +
                          std::to_string(c.baud) + "-" + std::to_string(index);
  const std::string log = paths.work + "/" + tag + ".frames";
  const std::string rom = paths.work + "/fw-" + std::to_string(c.version) + ".rom";
  std::vector<std::string> simArgs{paths.sim,     "--power-delay", "0",   "--reply-delay",
                                   "0",           "--write-delay", "0",   "--version",
                                   std::to_string(c.version),      "--log", log};
  if (c.baud != 0) {
    simArgs.push_back("--wire-baud");
    simArgs.push_back(std::to_string(c.baud));
  }
  {
    bench::Simulator sim(simArgs, paths.work + "/" + tag + ".sim.err", paths.simulatorRealTime);
    if (sim.Pty().empty()) {
      m.notes.push_back("    the simulator did not start");
      return m;
    }
    if (paths.simulatorRealTime && !sim.RealTime()) {
      m.notes.push_back("    (the simulator ran at normal priority)");
    }
    const std::string err = paths.work + "/" + tag + ".err";
    if (c.tool == "cli") {
      std::vector<std::string> args{paths.cli, "--port", sim.Pty(), c.command};
      if (c.command == "upload") {
        args.push_back(rom);
      } else {
        const std::string dir = paths.work + "/" + tag + ".backups";
        fs::create_directories(dir);
        args.push_back("--dir");
        args.push_back(dir);
      }
      m.run = RunTool(args, err);
    } else if (c.tool == "raw") {
      m.run = RunTool({paths.raw, sim.Pty(), std::to_string(c.count)}, err);
    } else {
      m.run = RunTool({paths.window, sim.Pty(), rom, paths.work + "/" + tag + ".app"}, err,
                      {"QT_QPA_PLATFORM=offscreen"});
      // The window's own figures for the step alone, from the click to its end.
      double stepWall = 0, stepCpu = 0;
      if (std::sscanf(m.run.out.c_str(), "step %lf %lf", &stepWall, &stepCpu) == 2) {
        char text[128];
        std::snprintf(text, sizeof text, "    the click alone: wall %.3f s, cpu %.3f s (%.1f %%)",
                      stepWall, stepCpu, 100 * stepCpu / stepWall);
        m.notes.push_back(text);
      }
    }
  }
  m.log = ReadLog(log, c.baud);
  m.ok = m.run.status == 0;
  if (m.ok && c.tool == "raw") {
    // Its own figures for its exchanges of 128-byte chunks (135 bytes out, 6 back), the Identify
    // that wakes the bootloader left out.
    long n = 0;
    double wall = 0, cpu = 0;
    m.ok = std::sscanf(m.run.out.c_str(), "exchanges %ld wall %lf cpu %lf", &n, &wall, &cpu) == 3;
    m.log.exchanges = n;
    m.log.floorS = static_cast<double>(n) * kPauseS;
    if (c.baud != 0) m.log.floorS += static_cast<double>(n) * (135 + 6) * kBitsPerByte / c.baud;
    m.log.sessionS = wall;
    m.log.sessionFloorS = m.log.floorS;
    m.run.wallS = wall;
    m.run.cpuS = cpu;
  }
  if (!m.ok) {
    m.notes.push_back("    failed: exit status " + std::to_string(m.run.status) + " (see " +
                      paths.work + ")");
  }
  return m;
}

// Runs the case `repeat` times and prints the run of median wall time.
bool RunCase(const Case& c, const Paths& paths, int repeat) {
  std::vector<Measured> runs;
  for (int i = 0; i < repeat; ++i) {
    runs.push_back(MeasureOnce(c, paths, i));
    if (!runs.back().ok) break;
  }
  const std::string line = c.baud == 0 ? "instant" : std::to_string(c.baud);
  if (!runs.back().ok) {
    std::printf("%-40s %-7s\n", c.name.c_str(), line.c_str());
    for (const std::string& note : runs.back().notes) std::printf("%s\n", note.c_str());
    return false;
  }
  std::vector<const Measured*> order;
  for (const Measured& m : runs) order.push_back(&m);
  std::sort(order.begin(), order.end(),
            [](const Measured* a, const Measured* b) { return a->run.wallS < b->run.wallS; });
  const Measured& m = *order[order.size() / 2];
  const LogFigures& f = m.log;
  const long spans = c.tool == "raw" ? f.exchanges : f.exchanges - 1;
  const double overUs =
      spans > 0 ? (f.sessionS - f.sessionFloorS) * 1e6 / static_cast<double>(spans) : 0;
  std::printf("%-40s %-7s %9ld %8.3f %8.3f %6.3f %8.3f %6.3f %7.3f %6.1f %8.1f %7.0f\n",
              c.name.c_str(), line.c_str(), f.exchanges, m.run.wallS, f.floorS,
              m.run.wallS / f.floorS, f.sessionS, f.sessionS / f.sessionFloorS, m.run.cpuS,
              100 * m.run.cpuS / m.run.wallS, static_cast<double>(m.run.peakKb) / 1024, overUs);
  for (const std::string& note : m.notes) std::printf("%s\n", note.c_str());
  if (runs.size() > 1) {
    std::string text = "    " + std::to_string(runs.size()) + " runs, the median shown; ratios";
    for (const Measured& r : runs) {
      char one[32];
      std::snprintf(one, sizeof one, " %.3f/%.3f", r.run.wallS / r.log.floorS,
                    r.log.sessionS / r.log.sessionFloorS);
      text += one;
    }
    std::printf("%s\n", text.c_str());
  }
  std::fflush(stdout);
  return true;
}

void Usage() {
  std::fprintf(stderr,
               "usage: bench_service [--blocks N] [--baud B] [--repeat N] [--skip-wire] "
               "[--skip-window] [--window-wire] [--keep DIR] [--cli PATH] [--window PATH] "
               "[--sim-normal] [--skip-raw] [--only TEXT]...\n");
}

}  // namespace

int main(int argc, char** argv) {
  uint32_t blocks = 128;
  uint32_t baud = 19200;
  bool wire = true;
  bool window = true;
  bool windowWire = false;
  bool raw = true;
  std::vector<std::string> only;  // names of the cases to run, in part; empty: all of them
  int repeat = 3;
  Paths paths;
  std::string keep;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--blocks" && i + 1 < argc) {
      blocks = static_cast<uint32_t>(std::strtoul(argv[++i], nullptr, 10));
    } else if (a == "--baud" && i + 1 < argc) {
      baud = static_cast<uint32_t>(std::strtoul(argv[++i], nullptr, 10));
    } else if (a == "--skip-wire") {
      wire = false;
    } else if (a == "--skip-window") {
      window = false;
    } else if (a == "--window-wire") {
      windowWire = true;
    } else if (a == "--repeat" && i + 1 < argc) {
      repeat = std::atoi(argv[++i]);
    } else if (a == "--keep" && i + 1 < argc) {
      keep = argv[++i];
    } else if (a == "--sim-normal") {
      paths.simulatorRealTime = false;
    } else if (a == "--cli" && i + 1 < argc) {
      paths.cli = argv[++i];
    } else if (a == "--window" && i + 1 < argc) {
      paths.window = argv[++i];
    } else if (a == "--skip-raw") {
      raw = false;
    } else if (a == "--only" && i + 1 < argc) {
      only.push_back(argv[++i]);
    } else {
      Usage();
      return 2;
    }
  }
  if (blocks == 0 || blocks > 128 || baud == 0 || repeat < 1 || repeat > 99) {
    std::fprintf(stderr,
                 "bench_service: --blocks takes 1 to 128, --baud a speed, --repeat 1 to 99\n");
    return 2;
  }
  if (keep.empty()) {
    std::string pattern = (fs::temp_directory_path() / "pic32bench.XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
      std::perror("mkdtemp");
      return 1;
    }
    paths.work = pattern;
  } else {
    fs::create_directories(keep);
    paths.work = fs::absolute(keep).string();
  }

  // The firmware files: 4096-byte blocks, for a device with 128-byte and one with 32-byte chunks.
  for (const uint16_t version : {0x8102, 0x0102}) {
    const ToolRun made =
        RunTool({paths.sim, "--make-rom", paths.work + "/fw-" + std::to_string(version) + ".rom",
                 "--blocks", std::to_string(blocks), "--version", std::to_string(version)},
                paths.work + "/make-rom.err");
    if (made.status != 0) {
      std::fprintf(stderr, "bench_service: cannot make the .rom files\n");
      return 1;
    }
  }

  char host[256] = "";
  ::gethostname(host, sizeof host - 1);
  double load[3] = {0, 0, 0};
  ::getloadavg(load, 3);
  std::printf("pic32boot service steps against pic32boot-sim on a pty; host %s, %ld processors, "
              "load %.2f %.2f %.2f\n",
              host, ::sysconf(_SC_NPROCESSORS_ONLN), load[0], load[1], load[2]);
  std::printf("image %u blocks (%u KiB); backup %d pages; the device's processing times 0; the "
              "simulator at %s priority\n",
              blocks, blocks * 4, kSettingsPages,
              paths.simulatorRealTime ? "real-time (SCHED_FIFO 10)" : "normal");
  std::printf(
      "floor: 2 ms before every request, plus at B baud (request + reply bytes) x 11 / B per "
      "exchange\n"
      "wall, cpu, peak: the tool's whole process (start-up, file and port handling included); "
      "ratio = wall / floor\n"
      "sess.: from the first request at the device to the last reply at the host (frame log, "
      "whole ms), its ratio to\n"
      "       the floor less the first request's pause and line time; over = the session's time "
      "above its floor per exchange\n\n");
  PrintHeader();

  const std::string up = "upload " + std::to_string(blocks) + " blocks, ";
  std::vector<Case> cases;
  std::vector<uint32_t> lines{0};
  if (wire) lines.push_back(baud);
  for (const uint32_t b : lines) {
    cases.push_back({"cli " + up + "128-byte chunks", "cli", "upload", 0x8102, b});
    cases.push_back({"cli " + up + "32-byte chunks", "cli", "upload", 0x0102, b});
    cases.push_back({"cli backup, 127 pages", "cli", "backup", 0x8102, b});
    if (window && (b == 0 || windowWire)) {
      cases.push_back({"window " + up + "128-byte chunks", "window", "upload", 0x8102, b});
    }
    // What this machine allows at all: the same exchanges by bare system calls.
    if (raw) {
      Case bare{"bare system calls, 128-byte chunks", "raw", "chunks", 0x8102, b};
      bare.count = b == 0 ? 4229 : 200;
      cases.push_back(bare);
    }
  }
  if (!only.empty()) {
    const auto unwanted = [&only](const Case& c) {
      return std::none_of(only.begin(), only.end(), [&c](const std::string& part) {
        return c.name.find(part) != std::string::npos;
      });
    };
    cases.erase(std::remove_if(cases.begin(), cases.end(), unwanted), cases.end());
  }
  bool ok = true;
  // The runs against the instant device are short and the most sensitive to other programs on
  // the machine: each is run `repeat` times. The timed line's are long, and run once.
  for (const Case& c : cases) ok = RunCase(c, paths, c.baud == 0 ? repeat : 1) && ok;
  ::getloadavg(load, 3);
  std::printf("\nload at the end %.2f %.2f %.2f\n", load[0], load[1], load[2]);

  if (keep.empty()) {
    std::error_code ignored;
    fs::remove_all(paths.work, ignored);
  }
  return ok ? 0 : 1;
}

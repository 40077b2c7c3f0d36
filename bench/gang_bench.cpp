// What one port costs pic32boot-cli: a gang upload over 1, 8 and 32 instant simulated devices
// (pic32boot-sim --power-delay 0 --reply-delay 0 --write-delay 0, each on a pty of its own), the
// CLI measured by wait4 as a child process. Per gang size it prints
//   wall        the upload's wall time, and its ratio to one port's;
//   cpu         the CLI's processor time (user + system), and its share of one core (cpu / wall);
//   cpu/exch    processor time per exchange (the requests the simulators logged);
//   peak        the CLI's peak resident memory.
// Then the processor time of one port open (QtSerialHandle::Open and Close on a pty, as each pass
// of the wait for the device does) with no other processes and with --processes idle processes
// (children of this program, each blocked in pause()); and, unless --skip-callgrind, the
// instructions of one upload beyond the program's start, counted by valgrind's callgrind (the same
// count from run to run whatever else the machine does), per exchange.
//
// Usage: bench_gang [--blocks N] [--repeat N] [--processes N] [--opens N] [--skip-gang]
//                   [--skip-open] [--skip-callgrind] [--keep DIR]

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "processes.h"
#include "qt_serial_handle.h"

namespace {

namespace fs = std::filesystem;
using SteadyClock = std::chrono::steady_clock;

struct Options {
  int blocks = 32;
  int repeat = 3;
  int processes = 5000;
  int opens = 50;
  bool gang = true;
  bool open = true;
  bool callgrind = true;
  std::string keep;
};

bool ParseOptions(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string name = argv[i];
    const bool hasValue = i + 1 < argc;
    if (name == "--blocks" && hasValue) {
      o.blocks = std::atoi(argv[++i]);
    } else if (name == "--repeat" && hasValue) {
      o.repeat = std::atoi(argv[++i]);
    } else if (name == "--processes" && hasValue) {
      o.processes = std::atoi(argv[++i]);
    } else if (name == "--opens" && hasValue) {
      o.opens = std::atoi(argv[++i]);
    } else if (name == "--skip-callgrind") {
      o.callgrind = false;
    } else if (name == "--skip-gang") {
      o.gang = false;
    } else if (name == "--skip-open") {
      o.open = false;
    } else if (name == "--keep" && hasValue) {
      o.keep = argv[++i];
    } else {
      std::fprintf(stderr, "bench_gang: unknown argument %s\n", name.c_str());
      return false;
    }
  }
  return o.blocks > 0 && o.repeat > 0 && o.processes >= 0 && o.opens > 0;
}

double Seconds(const timeval& t) {
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

// A descriptor of /dev/null for the output nobody reads.
struct DevNull {
  int fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  ~DevNull() {
    if (fd >= 0) ::close(fd);
  }
};

// The requests a simulator's frame log holds (its "H>D" lines).
long Requests(const fs::path& log) {
  std::ifstream in(log);
  std::string line;
  long n = 0;
  while (std::getline(in, line)) {
    if (line.find(" H>D ") != std::string::npos) ++n;
  }
  return n;
}

struct GangRun {
  bool ok = false;
  double wall = 0;
  double cpu = 0;
  long peakKb = 0;
  long exchanges = 0;
};

// One gang upload over `ports` fresh simulators.
GangRun RunGang(const fs::path& dir, const std::string& rom, int ports, int round) {
  GangRun run;
  std::vector<std::unique_ptr<bench::Simulator>> sims;
  std::vector<fs::path> logs;
  std::vector<std::string> args{PIC32BOOT_CLI_PATH};
  for (int i = 0; i < ports; ++i) {
    const std::string tag =
        std::to_string(ports) + "-" + std::to_string(round) + "-" + std::to_string(i);
    logs.push_back(dir / ("sim-" + tag + ".log"));
    sims.push_back(std::make_unique<bench::Simulator>(
        std::vector<std::string>{PIC32BOOT_SIM_PATH, "--power-delay", "0", "--reply-delay", "0",
                                 "--write-delay", "0", "--log", logs.back().string()},
        (dir / ("sim-" + tag + ".err")).string(), false));
    if (sims.back()->Pty().empty()) {
      std::fprintf(stderr, "bench_gang: pic32boot-sim did not start\n");
      return run;
    }
    args.push_back("-p");
    args.push_back(sims.back()->Pty());
  }
  for (const std::string& word :
       {std::string("--quiet"), std::string("--record"), (dir / "record.jsonl").string(),
        std::string("--trace-dir"), dir.string(), std::string("upload"), rom}) {
    args.push_back(word);
  }
  const DevNull out;
  bench::Process cli(args, out.fd, (dir / ("cli-" + std::to_string(ports) + ".err")).string());
  const auto start = SteadyClock::now();
  rusage usage{};
  const int status = cli.Wait(-1, &usage);
  run.wall = std::chrono::duration<double>(SteadyClock::now() - start).count();
  run.cpu = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
  run.peakKb = usage.ru_maxrss;
  run.ok = status == 0;
  if (!run.ok) std::fprintf(stderr, "bench_gang: pic32boot-cli ended with status %d\n", status);
  sims.clear();  // the logs are complete once the simulators have ended
  for (const fs::path& log : logs) run.exchanges += Requests(log);
  return run;
}

// Children that hold still until they are killed: the other processes of a busy computer.
class IdleProcesses {
 public:
  explicit IdleProcesses(int n) {
    for (int i = 0; i < n; ++i) {
      const pid_t pid = ::fork();
      if (pid == 0) {
        for (;;) ::pause();
      }
      if (pid < 0) break;
      pids_.push_back(pid);
    }
  }
  ~IdleProcesses() {
    for (const pid_t pid : pids_) ::kill(pid, SIGKILL);
    for (const pid_t pid : pids_) ::waitpid(pid, nullptr, 0);
  }
  IdleProcesses(const IdleProcesses&) = delete;
  IdleProcesses& operator=(const IdleProcesses&) = delete;
  size_t Count() const { return pids_.size(); }

 private:
  std::vector<pid_t> pids_;
};

double SelfCpu() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
}

// Processor time of one Open and Close of the port at `pty`, in milliseconds; negative when the
// port did not open.
double OpenCostMs(const std::string& pty, int opens) {
  platform::QtSerialHandle port;
  const double before = SelfCpu();
  for (int i = 0; i < opens; ++i) {
    if (!port.Open(pty)) return -1;
    port.Close();
  }
  return (SelfCpu() - before) * 1000.0 / opens;
}

// The instructions callgrind counted ("totals:" or "summary:" line of its output file).
long long CallgrindTotal(const fs::path& file) {
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("totals: ", 0) == 0 || line.rfind("summary: ", 0) == 0) {
      return std::atoll(line.c_str() + line.find(' ') + 1);
    }
  }
  return -1;
}

// The program `name` on the PATH; empty when there is none.
std::string OnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string folders = path ? path : "/usr/bin:/bin";
  size_t from = 0;
  while (from <= folders.size()) {
    const size_t colon = std::min(folders.find(':', from), folders.size());
    const std::string candidate = folders.substr(from, colon - from) + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    from = colon + 1;
  }
  return "";
}

// Runs `args` under callgrind; the instructions it counted, or -1.
long long Instructions(const fs::path& dir, const std::string& name,
                       std::vector<std::string> args) {
  const fs::path out = dir / ("callgrind-" + name + ".out");
  const std::string valgrind = OnPath("valgrind");
  if (valgrind.empty()) {
    std::fprintf(stderr, "bench_gang: valgrind is not installed (Debian's valgrind)\n");
    return -1;
  }
  args.insert(args.begin(), {valgrind, "--tool=callgrind", "--callgrind-out-file=" + out.string()});
  const DevNull devNull;
  bench::Process run(args, devNull.fd, (dir / ("callgrind-" + name + ".err")).string());
  const int status = run.Wait(-1);
  if (status != 0) {
    std::fprintf(stderr, "bench_gang: valgrind %s ended with status %d\n", name.c_str(), status);
    return -1;
  }
  return CallgrindTotal(out);
}

}  // namespace

int main(int argc, char** argv) {
  // QSerialPort's notifiers want an application object.
  QCoreApplication app(argc, argv);
  Options o;
  if (!ParseOptions(argc, argv, o)) {
    std::fprintf(stderr,
                 "usage: bench_gang [--blocks N] [--repeat N] [--processes N] [--opens N] "
                 "[--skip-gang] [--skip-open] [--skip-callgrind] [--keep DIR]\n");
    return 2;
  }
  // A killed simulator's pty must not end this program.
  ::signal(SIGPIPE, SIG_IGN);
  const fs::path dir =
      o.keep.empty() ? fs::temp_directory_path() / ("bench-gang-" + std::to_string(::getpid()))
                     : fs::path(o.keep);
  fs::create_directories(dir);
  const std::string rom = (dir / "firmware.rom").string();
  {
    const DevNull out;
    bench::Process make(
        {PIC32BOOT_SIM_PATH, "--make-rom", rom, "--blocks", std::to_string(o.blocks)}, out.fd,
        (dir / "make-rom.err").string());
    if (make.Wait(-1) != 0) {
      std::fprintf(stderr, "bench_gang: pic32boot-sim --make-rom failed\n");
      return 1;
    }
  }

  bool failed = false;
  if (o.gang) {
    std::printf("gang upload, %d blocks a port, instant devices, median of %d runs\n", o.blocks,
                o.repeat);
    std::printf("%6s %9s %7s %9s %8s %10s %11s %9s\n", "ports", "wall s", "x one", "cpu s",
                "% core", "exchanges", "cpu/exch us", "peak MB");
    double oneWall = 0;
    for (const int ports : {1, 8, 32}) {
      std::vector<GangRun> runs;
      for (int r = 0; r < o.repeat; ++r) {
        runs.push_back(RunGang(dir, rom, ports, r));
        if (!runs.back().ok) failed = true;
      }
      std::sort(runs.begin(), runs.end(),
                [](const GangRun& a, const GangRun& b) { return a.wall < b.wall; });
      const GangRun& m = runs[runs.size() / 2];
      if (ports == 1) oneWall = m.wall;
      std::printf("%6d %9.3f %7.3f %9.3f %8.1f %10ld %11.1f %9.1f\n", ports, m.wall,
                  oneWall > 0 ? m.wall / oneWall : 0.0, m.cpu, 100.0 * m.cpu / m.wall, m.exchanges,
                  m.exchanges > 0 ? m.cpu * 1e6 / static_cast<double>(m.exchanges) : 0.0,
                  static_cast<double>(m.peakKb) / 1024.0);
    }
  }

  if (o.open) {
    bench::Simulator sim({PIC32BOOT_SIM_PATH, "--power-delay", "0"},
                         (dir / "open-sim.err").string(), false);
    if (sim.Pty().empty()) return 1;
    const double alone = OpenCostMs(sim.Pty(), o.opens);
    double crowded = -1;
    size_t present = 0;
    {
      const IdleProcesses idle(o.processes);
      present = idle.Count();
      crowded = OpenCostMs(sim.Pty(), o.opens);
    }
    std::printf(
        "\nport open and close (cpu per open, %d opens): %.3f ms alone, %.3f ms with %zu "
        "idle processes\n",
        o.opens, alone, crowded, present);
    if (alone < 0 || crowded < 0) failed = true;
  }

  if (o.callgrind) {
    bench::Simulator sim({PIC32BOOT_SIM_PATH, "--power-delay", "0", "--reply-delay", "0",
                          "--write-delay", "0", "--log", (dir / "callgrind-sim.log").string()},
                         (dir / "callgrind-sim.err").string(), false);
    if (sim.Pty().empty()) return 1;
    const long long start = Instructions(dir, "start", {PIC32BOOT_CLI_PATH, "--version"});
    const long long upload = Instructions(
        dir, "upload",
        {PIC32BOOT_CLI_PATH, "-p", sim.Pty(), "--quiet", "--record",
         (dir / "callgrind-record.jsonl").string(), "--trace-dir", dir.string(), "upload", rom});
    const long exchanges = Requests(dir / "callgrind-sim.log");
    if (start < 0 || upload < 0 || exchanges <= 0) {
      failed = true;
    } else {
      std::printf(
          "\ncallgrind: program start %lld instructions; one upload %lld beyond it, "
          "%ld exchanges, %.0f instructions per exchange\n",
          start, upload - start, exchanges,
          static_cast<double>(upload - start) / static_cast<double>(exchanges));
    }
  }
  if (o.keep.empty()) {
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }
  return failed ? 1 : 0;
}

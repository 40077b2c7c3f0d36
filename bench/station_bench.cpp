// Times pic32boot-cli station against simulated devices that arrive and leave: a station with
// --ports ports (default 4), each serving --arrivals devices (default 5) in turn, every device an
// instant one (--power-delay 0 --reply-delay 0 --write-delay 0) that is unplugged --leave-idle ms
// after the station has last spoken to it and followed by the next one --away ms later. Every
// line the simulators and the station print is stamped when it arrives here, which gives per
// device:
//   job        the device's run as the station's --json result gives it ("seconds");
//   overhead   from the device's arrival (the simulator's "serial:" line, printed once its port
//              is there) to the station's result line, less the job: the station's own time to
//              notice the device, prepare its run and record it;
//   cycle      from one device's arrival to the next one's on the same port; less the simulated
//              person's time (--leave-idle and --away) it is what a port takes per device.
// Then the station's processor time while it waits with no device, for --idle-seconds, on the
// named ports (a stat() of each port every 100 ms) and with --port auto (the system's USB serial
// ports listed when /dev changes, and every 2 s besides).
//
// Usage: bench_station [--ports N] [--arrivals N] [--blocks N] [--leave-idle MS] [--away MS]
//                      [--idle-seconds S] [--keep DIR] [--cli PATH]

#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "processes.h"

namespace {

namespace fs = std::filesystem;
using SteadyClock = std::chrono::steady_clock;

struct Options {
  int ports = 4;
  int arrivals = 5;
  int blocks = 8;
  int leaveIdleMs = 2000;
  int awayMs = 500;
  double idleSeconds = 10;
  std::string keep;
  std::string cli = PIC32BOOT_CLI_PATH;
};

bool ParseOptions(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string name = argv[i];
    const bool hasValue = i + 1 < argc;
    if (name == "--ports" && hasValue) {
      o.ports = std::atoi(argv[++i]);
    } else if (name == "--arrivals" && hasValue) {
      o.arrivals = std::atoi(argv[++i]);
    } else if (name == "--blocks" && hasValue) {
      o.blocks = std::atoi(argv[++i]);
    } else if (name == "--leave-idle" && hasValue) {
      o.leaveIdleMs = std::atoi(argv[++i]);
    } else if (name == "--away" && hasValue) {
      o.awayMs = std::atoi(argv[++i]);
    } else if (name == "--idle-seconds" && hasValue) {
      o.idleSeconds = std::atof(argv[++i]);
    } else if (name == "--keep" && hasValue) {
      o.keep = argv[++i];
    } else if (name == "--cli" && hasValue) {
      o.cli = argv[++i];
    } else {
      std::fprintf(stderr, "bench_station: unknown or incomplete option %s\n", name.c_str());
      return false;
    }
  }
  return o.ports > 0 && o.arrivals > 0 && o.blocks > 0;
}

double SecondsSince(SteadyClock::time_point start) {
  return std::chrono::duration<double>(SteadyClock::now() - start).count();
}

// A descriptor read line by line; each line stamped with the seconds since `start`.
class LineReader {
 public:
  explicit LineReader(int fd) : fd_(fd) {}
  int Fd() const { return fd_; }
  bool Open() const { return fd_ >= 0; }
  // Reads what is there; false at the end.
  template <typename Take>
  bool Read(Take take) {
    char buffer[4096];
    const ssize_t n = ::read(fd_, buffer, sizeof buffer);
    if (n <= 0) {
      fd_ = -1;
      return false;
    }
    pending_.append(buffer, static_cast<size_t>(n));
    for (size_t end; (end = pending_.find('\n')) != std::string::npos;) {
      take(pending_.substr(0, end));
      pending_.erase(0, end + 1);
    }
    return true;
  }

 private:
  int fd_;
  std::string pending_;
};

// The text of `"key":` in a JSON line, up to the next comma or brace (quotes removed).
std::string JsonField(const std::string& line, const std::string& key) {
  const std::string tag = "\"" + key + "\":";
  const size_t at = line.find(tag);
  if (at == std::string::npos) return {};
  size_t from = at + tag.size();
  if (line[from] == '"') {
    const size_t end = line.find('"', from + 1);
    return line.substr(from + 1, end - from - 1);
  }
  const size_t end = line.find_first_of(",}", from);
  return line.substr(from, end - from);
}

// The processor time of process `pid` so far, in seconds (user and system).
double CpuSeconds(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const size_t close = text.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  double utime = 0;
  double stime = 0;
  // Fields 3 onwards; utime and stime are fields 14 and 15.
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14) utime = std::atof(field.c_str());
    if (i == 15) stime = std::atof(field.c_str());
  }
  return (utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// The station's processor time over `seconds` of waiting, in percent of one core.
double IdleCpuPercent(pid_t pid, double seconds) {
  const double before = CpuSeconds(pid);
  const auto start = SteadyClock::now();
  ::usleep(static_cast<useconds_t>(seconds * 1e6));
  const double after = CpuSeconds(pid);
  return 100.0 * (after - before) / SecondsSince(start);
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

double Max(const std::vector<double>& values) {
  return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

struct Port {
  std::string link;
  std::unique_ptr<bench::Pipe> out;
  std::unique_ptr<bench::Process> sim;
  std::unique_ptr<LineReader> lines;
  std::vector<double> arrivals;  // when each device arrived
  std::vector<double> results;   // when the station's result line for each device came
  std::vector<double> jobs;      // each device's job, as the station measured it
};

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!ParseOptions(argc, argv, o)) {
    std::fprintf(stderr,
                 "usage: bench_station [--ports N] [--arrivals N] [--blocks N] [--leave-idle MS] "
                 "[--away MS] [--idle-seconds S] [--keep DIR] [--cli PATH]\n");
    return 2;
  }
  const fs::path dir =
      o.keep.empty() ? fs::temp_directory_path() / ("bench_station_" + std::to_string(::getpid()))
                     : fs::path(o.keep);
  fs::create_directories(dir);
  const std::string rom = (dir / "firmware.rom").string();
  {
    bench::Pipe none;
    bench::Process make(
        {PIC32BOOT_SIM_PATH, "--make-rom", rom, "--blocks", std::to_string(o.blocks)}, none.write,
        (dir / "make-rom.err").string());
    if (make.Wait(-1) != 0) {
      std::fprintf(stderr, "bench_station: the simulator could not make the .rom\n");
      return 1;
    }
  }

  std::vector<Port> ports(static_cast<size_t>(o.ports));
  for (int i = 0; i < o.ports; ++i) {
    Port& p = ports[static_cast<size_t>(i)];
    p.link = (dir / ("tty" + std::to_string(i))).string();
    p.out = std::make_unique<bench::Pipe>();
    p.sim = std::make_unique<bench::Process>(
        std::vector<std::string>{PIC32BOOT_SIM_PATH, "--arrivals", std::to_string(o.arrivals),
                                 "--leave-idle", std::to_string(o.leaveIdleMs), "--away",
                                 std::to_string(o.awayMs), "--power-delay", "0", "--reply-delay",
                                 "0", "--write-delay", "0", "--link", p.link, "--serial-prefix",
                                 "P" + std::to_string(i) + "-"},
        p.out->write, (dir / ("sim" + std::to_string(i) + ".err")).string());
    p.out->CloseWrite();
    p.lines = std::make_unique<LineReader>(p.out->read);
  }

  const auto start = SteadyClock::now();
  bench::Pipe stationOut;
  std::vector<std::string> args{o.cli};
  for (const Port& p : ports) {
    args.push_back("--port");
    args.push_back(p.link);
  }
  for (const char* a : {"--json", "--record"}) args.push_back(a);
  args.push_back((dir / "record.jsonl").string());
  args.push_back("--trace-dir");
  args.push_back(dir.string());
  for (const std::string& a :
       {std::string("station"), rom, std::string("--job"), std::string("upload")}) {
    args.push_back(a);
  }
  bench::Process station(args, stationOut.write, (dir / "station.err").string());
  stationOut.CloseWrite();
  LineReader results(stationOut.read);

  const int devices = o.ports * o.arrivals;
  int done = 0;
  int departed = 0;
  double lastResult = 0;
  const auto portOf = [&ports](const std::string& link) -> Port* {
    for (Port& p : ports) {
      if (p.link == link) return &p;
    }
    return nullptr;
  };
  while (done < devices || departed < devices) {
    std::vector<pollfd> fds;
    for (const Port& p : ports) {
      if (p.lines->Open()) fds.push_back({p.lines->Fd(), POLLIN, 0});
    }
    if (results.Open()) fds.push_back({results.Fd(), POLLIN, 0});
    if (::poll(fds.data(), fds.size(), 60000) <= 0) {
      std::fprintf(stderr, "bench_station: nothing happened for a minute (%d of %d devices)\n",
                   done, devices);
      return 1;
    }
    const double now = SecondsSince(start);
    for (Port& p : ports) {
      if (!p.lines->Open()) continue;
      pollfd check{p.lines->Fd(), POLLIN, 0};
      if (::poll(&check, 1, 0) <= 0) continue;
      p.lines->Read([&](const std::string& line) {
        if (line.rfind("serial: ", 0) == 0) p.arrivals.push_back(now);
        if (line.rfind("left: ", 0) == 0) ++departed;
      });
    }
    pollfd check{results.Fd(), POLLIN, 0};
    if (results.Open() && ::poll(&check, 1, 0) > 0) {
      results.Read([&](const std::string& line) {
        if (JsonField(line, "event") != "result") return;
        Port* p = portOf(JsonField(line, "port"));
        if (!p) return;
        p->results.push_back(now);
        p->jobs.push_back(std::atof(JsonField(line, "seconds").c_str()));
        if (JsonField(line, "status") != "0") {
          std::fprintf(stderr, "bench_station: a device failed: %s\n", line.c_str());
        }
        lastResult = now;
        ++done;
      });
    }
  }
  const double wall = lastResult;
  const double shiftCpu = CpuSeconds(station.Pid());

  // Every device has gone: the station waits on the named ports.
  ::usleep(200000);
  const double idleNamed = IdleCpuPercent(station.Pid(), o.idleSeconds);
  station.Signal(SIGTERM);
  const int status = station.Wait(30000);
  for (Port& p : ports) {
    p.sim->Signal(SIGTERM);
    p.sim->Wait(10000);
  }

  // --port auto with no device: the system's USB serial ports listed again and again.
  bench::Pipe autoOut;
  bench::Process automatic(
      {o.cli, "--port", "auto", "--record", (dir / "auto.jsonl").string(), "station", rom},
      autoOut.write, (dir / "auto.err").string());
  autoOut.CloseWrite();
  // Past its start, whose first seconds list the ports at the quick pace.
  ::usleep(3000000);
  const double idleAuto = IdleCpuPercent(automatic.Pid(), o.idleSeconds);
  automatic.Signal(SIGTERM);
  automatic.Wait(30000);

  std::vector<double> jobs;
  std::vector<double> overheads;
  std::vector<double> cycles;
  for (const Port& p : ports) {
    for (size_t i = 0; i < p.results.size() && i < p.arrivals.size(); ++i) {
      jobs.push_back(p.jobs[i]);
      overheads.push_back(p.results[i] - p.arrivals[i] - p.jobs[i]);
      // From one device's arrival to the next one's on the same port.
      if (i + 1 < p.arrivals.size()) cycles.push_back(p.arrivals[i + 1] - p.arrivals[i]);
    }
  }
  // The simulated person: unplugging after the silence, plugging in the next one after --away.
  const double person = (o.leaveIdleMs + o.awayMs) / 1000.0;
  const double cycle = Median(cycles);
  std::printf(
      "bench_station: %d ports x %d arrivals, %d-block image, instant devices, unplugged "
      "%d ms after the last exchange, the next one %d ms later\n",
      o.ports, o.arrivals, o.blocks, o.leaveIdleMs, o.awayMs);
  std::printf("devices                        %d (exit status %d after SIGTERM)\n", done, status);
  std::printf("wall to the last result        %.3f s\n", wall);
  std::printf("devices per hour, as run       %.0f\n", 3600.0 * done / wall);
  std::printf("job per device                 median %.3f s, max %.3f s\n", Median(jobs),
              Max(jobs));
  std::printf(
      "station overhead per device    median %.3f s, max %.3f s (arrival to result, less "
      "the job)\n",
      Median(overheads), Max(overheads));
  std::printf(
      "cycle per port                 median %.3f s (arrival to next arrival; %.3f s of it "
      "the simulated person)\n",
      cycle, person);
  std::printf("devices per hour, no person    %.0f (%d ports / (cycle - person))\n",
              3600.0 * o.ports / std::max(cycle - person, 1e-3), o.ports);
  std::printf("station CPU over the shift     %.3f s (%.1f %% of one core over the wall)\n",
              shiftCpu, 100.0 * shiftCpu / wall);
  std::printf("CPU while waiting, %d ports    %.2f %% of one core (%.0f s)\n", o.ports, idleNamed,
              o.idleSeconds);
  std::printf("CPU while waiting, --port auto %.2f %% of one core (%.0f s)\n", idleAuto,
              o.idleSeconds);
  if (o.keep.empty()) fs::remove_all(dir);
  return done == devices ? 0 : 1;
}

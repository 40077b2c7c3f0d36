/*
 * Parses pic32boot-sim's arguments into ServerOptions. ArgReader walks the list and splits
 * "--name=value". ParseOne applies one option at a time and notes in Seen which options depend on
 * others. Once everything is read, ParseCommandLine checks those dependencies and the --tty
 * conflicts, so the order of options never matters for them. Numbers go through ParseNumber with a
 * maximum for each option. The first bad option stops parsing and leaves its message in error,
 * with the options possibly partly filled.
 */
#include "options.h"

#include "loader.h"
#include "number_text.h"
#include "rom_file.h"

namespace sim {
namespace {

// The fastest line --wire-baud takes, well above any serial port's.
constexpr uint32_t kMaxWireBaud = 100000000;

// Options that only mean something together with others, checked once all are read.
struct Seen {
  bool romGeometry = false;   // --blocks or --base
  bool loaderDetail = false;  // --loader-type, --loader-variant or --loader-id
  // Only an explicit --loader-type sets this, so ParseCommandLine knows not to replace the type
  // code with the address's default.
  bool loaderType = false;
  bool arrivalDetail = false;  // --leave-idle, --away, --serial-prefix or --fault-arrivals
};

// "2" or "1,3": arrival numbers from 1 on.
bool ParseArrivalList(const std::string& text, std::set<uint32_t>& out) {
  // Each comma-separated piece must be a number of 1 or more, and repeats collapse in the set. An
  // empty piece, as in "1,,3" or a trailing comma, fails ParseNumber. For "1,3": the first piece
  // is "1"; then, with no comma left, substr takes "3" to the end.
  size_t start = 0;
  for (;;) {
    const size_t comma = text.find(',', start);
    uint32_t n = 0;
    if (!ParseNumber(text.substr(start, comma - start), 0xFFFFFFFF, n) || n == 0) return false;
    out.insert(n);
    if (comma == std::string::npos) return true;
    start = comma + 1;
  }
}

// Twelve hex digits, two per byte: the six identification bytes of the 241 loader.
bool ParseSixBytes(const std::string& text, std::array<uint8_t, 6>& out) {
  // Exactly 12 characters with no prefix; either letter case is taken.
  if (text.size() != 12) return false;
  for (size_t i = 0; i < 6; ++i) {
    uint32_t byte = 0;
    for (size_t j = 0; j < 2; ++j) {
      const char c = text[2 * i + j];
      uint32_t digit;
      if (c >= '0' && c <= '9') {
        digit = static_cast<uint32_t>(c - '0');
      } else if (c >= 'a' && c <= 'f') {
        digit = static_cast<uint32_t>(c - 'a' + 10);
      } else if (c >= 'A' && c <= 'F') {
        digit = static_cast<uint32_t>(c - 'A' + 10);
      } else {
        return false;
      }
      // Two digits make a byte, high digit first: "3F" gives 3, then 3 * 16 + 15 = 63.
      byte = byte * 16 + digit;
    }
    out[i] = static_cast<uint8_t>(byte);
  }
  return true;
}

// Walks the arguments; "--name value" and "--name=value" are both accepted.
class ArgReader {
 public:
  explicit ArgReader(const std::vector<std::string>& args) : args_(args) {}

  // Splits only arguments that start with "--", at their first '=': "--log=a=b" gives name "--log"
  // and value "a=b", while "-h=x" stays one unknown name. The previous argument's inline value is
  // forgotten here.
  bool Next(std::string& name) {
    if (index_ >= args_.size()) return false;
    name = args_[index_++];
    inlineValue_.clear();
    hasInline_ = false;
    const size_t equals = name.find('=');
    if (name.rfind("--", 0) == 0 && equals != std::string::npos) {
      inlineValue_ = name.substr(equals + 1);
      name.resize(equals);
      hasInline_ = true;
    }
    return true;
  }

  bool Value(const std::string& name, std::string& value, std::string& error) {
    // An inline value is handed out once; clearing the flag lets UnusedInlineValue tell a value
    // that was taken from one given to an option that takes none.
    if (hasInline_) {
      value = inlineValue_;
      hasInline_ = false;
      return true;
    }
    if (index_ >= args_.size()) {
      error = name + " needs a value";
      return false;
    }
    // The next argument is taken as the value whatever it looks like, even if it begins with "--".
    value = args_[index_++];
    return true;
  }

  bool Number(const std::string& name, uint32_t max, uint32_t& out, std::string& error) {
    std::string text;
    if (!Value(name, text, error)) return false;
    if (!ParseNumber(text, max, out)) {
      error = name + ": '" + text + "' is not a number from 0 to " + std::to_string(max) +
              " (decimal or 0x hex)";
      return false;
    }
    return true;
  }

  // True when the option just handled was given as "--name=value" but its value was never asked
  // for, as in "--no-echo=1".
  bool UnusedInlineValue() const { return hasInline_; }

  // Whether a value follows the option: inline, or as the next argument (never an option itself).
  bool HasValue() const {
    // Decides between the two meanings of --version. "--version --log f" and a trailing
    // "--version" have no value, while "--version=" has an empty inline one and then fails as a
    // number.
    return hasInline_ || (index_ < args_.size() && args_[index_].rfind("--", 0) != 0);
  }

 private:
  // A reference: the argument vector must outlive the reader, as ParseCommandLine's parameter
  // does.
  const std::vector<std::string>& args_;
  size_t index_ = 0;
  std::string inlineValue_;
  bool hasInline_ = false;
};

// Applies one option. Branches that end in return have already consumed any inline value, so only
// the branches that fall through reach the check for a value given to an option that takes none.
bool ParseOne(ArgReader& reader, const std::string& name, ServerOptions& o, Seen& seen,
              std::string& error) {
  DeviceOptions& d = o.device;
  uint32_t n = 0;
  if (name == "--help" || name == "-h") {
    o.help = true;
  } else if (name == "--type") {
    if (!reader.Number(name, 0xFF, n, error)) return false;
    d.deviceType = static_cast<uint8_t>(n);
  } else if (name == "--version" && !reader.HasValue()) {
    o.showVersion = true;
  } else if (name == "--version") {
    if (!reader.Number(name, 0xFFFF, n, error)) return false;
    d.deviceVersion = static_cast<uint16_t>(n);
  } else if (name == "--fat-version") {
    if (!reader.Number(name, 0xFFFF, n, error)) return false;
    d.fatVersion = static_cast<uint16_t>(n);
  } else if (name == "--power-delay") {
    // Written straight into the options; the bound keeps each delay within a signed 32-bit
    // millisecond count.
    return reader.Number(name, 0x7FFFFFFF, d.powerDelayMs, error);
  } else if (name == "--reply-delay") {
    return reader.Number(name, 0x7FFFFFFF, d.replyDelayMs, error);
  } else if (name == "--write-delay") {
    return reader.Number(name, 0x7FFFFFFF, d.writeDelayMs, error);
  } else if (name == "--seed") {
    return reader.Number(name, 0xFFFFFFFF, d.seed, error);
  } else if (name == "--no-echo") {
    d.echo = false;
  } else if (name == "--lenient-chunks") {
    d.strictChunkSize = false;
  } else if (name == "--fault") {
    std::string text;
    if (!reader.Value(name, text, error)) return false;
    const auto rule = ParseFault(text, error);
    if (!rule) {
      error = "--fault " + text + ": " + error;
      return false;
    }
    d.faults.push_back(*rule);
  } else if (name == "--settings") {
    return reader.Value(name, o.settingsPath, error);
  } else if (name == "--dump") {
    return reader.Value(name, o.dumpDir, error);
  } else if (name == "--log") {
    return reader.Value(name, o.logPath, error);
  } else if (name == "--link") {
    return reader.Value(name, o.linkPath, error);
  } else if (name == "--tty") {
    if (!reader.Value(name, o.ttyPath, error)) return false;
    // An empty path, as from "--tty=", would otherwise leave ttyPath empty, which means serving a
    // pty.
    if (o.ttyPath.empty()) {
      error = "--tty needs a device path";
      return false;
    }
  } else if (name == "--make-rom") {
    return reader.Value(name, o.makeRomPath, error);
  } else if (name == "--loader") {
    // The byte bound is checked first, so 300 fails as a number while 242 reaches the address
    // check.
    if (!reader.Number(name, 0xFF, n, error)) return false;
    if (n != kLoader240Address && n != kLoader241Address) {
      error = "--loader: " + std::to_string(n) + " is not 240 or 241";
      return false;
    }
    d.loader.address = static_cast<uint8_t>(n);
  } else if (name == "--loader-type") {
    seen.loaderDetail = seen.loaderType = true;
    if (!reader.Number(name, 0xFFFF, n, error)) return false;
    d.loader.typeCode = static_cast<uint16_t>(n);
  } else if (name == "--loader-variant") {
    seen.loaderDetail = true;
    // The variant is bounded to 15, the range the header gives it; 241 sends it shifted left by
    // four.
    if (!reader.Number(name, 15, n, error)) return false;
    d.loader.variant = static_cast<uint8_t>(n);
  } else if (name == "--loader-id") {
    seen.loaderDetail = true;
    std::string text;
    if (!reader.Value(name, text, error)) return false;
    if (!ParseSixBytes(text, d.loader.id)) {
      error = "--loader-id: '" + text + "' is not 12 hex digits (six bytes)";
      return false;
    }
  } else if (name == "--refuse-baud") {
    // Repeatable: speeds collect in a set, so a speed given twice is kept once.
    if (!reader.Number(name, 0xFFFFFFFF, n, error)) return false;
    if (n == 0) {
      error = "--refuse-baud: 0 is not a speed";
      return false;
    }
    d.refusedBaudRates.insert(n);
  } else if (name == "--wire-baud") {
    if (!reader.Number(name, kMaxWireBaud, n, error)) return false;
    if (n == 0) {
      error = "--wire-baud: 0 is not a speed";
      return false;
    }
    d.wireBaud = n;
  } else if (name == "--arrivals") {
    if (!reader.Number(name, 0xFFFFFFFF, o.arrivals.count, error)) return false;
    // In ArrivalOptions, 0 means a single device that never leaves, so an explicit --arrivals 0 is
    // refused.
    if (o.arrivals.count == 0) {
      error = "--arrivals: at least 1";
      return false;
    }
  } else if (name == "--leave-idle") {
    seen.arrivalDetail = true;
    return reader.Number(name, 0x7FFFFFFF, o.arrivals.leaveIdleMs, error);
  } else if (name == "--away") {
    seen.arrivalDetail = true;
    return reader.Number(name, 0x7FFFFFFF, o.arrivals.awayMs, error);
  } else if (name == "--serial-prefix") {
    seen.arrivalDetail = true;
    return reader.Value(name, o.arrivals.serialPrefix, error);
  } else if (name == "--fault-arrivals") {
    seen.arrivalDetail = true;
    std::string text;
    if (!reader.Value(name, text, error)) return false;
    if (!ParseArrivalList(text, o.arrivals.faultArrivals)) {
      error = "--fault-arrivals: '" + text + "' is not a list of arrival numbers such as 2 or 1,3";
      return false;
    }
  } else if (name == "--blocks") {
    seen.romGeometry = true;
    return reader.Number(name, 0xFFFF, o.romBlocks, error);
  } else if (name == "--base") {
    seen.romGeometry = true;
    return reader.Number(name, 0xFFFFFFFF, o.romBase, error);
  } else {
    // Positional arguments and any other name end up here too.
    error = "unknown option '" + name + "' (see --help)";
    return false;
  }
  // Catches a value given to a flag: "--help=1" gives "--help takes no value".
  if (reader.UnusedInlineValue()) {
    error = name + " takes no value";
    return false;
  }
  return true;
}

}  // namespace

// Parsing stops at the first bad option. The cross-option checks below run only after the whole
// line is read, so "--blocks 4 --make-rom x.rom" is accepted with its options in either order.
bool ParseCommandLine(const std::vector<std::string>& args, ServerOptions& options,
                      std::string& error) {
  ArgReader reader(args);
  std::string name;
  Seen seen;
  while (reader.Next(name)) {
    if (!ParseOne(reader, name, options, seen, error)) return false;
  }
  // The three dependency checks are skipped when --help was given, so the usage text still prints.
  // The --tty conflicts below are checked even then.
  if (seen.romGeometry && options.makeRomPath.empty() && !options.help) {
    error = "--blocks and --base only go with --make-rom";
    return false;
  }
  if (seen.arrivalDetail && options.arrivals.count == 0 && !options.help) {
    error = "--leave-idle, --away, --serial-prefix and --fault-arrivals only go with --arrivals";
    return false;
  }
  LoaderConfig& loader = options.device.loader;
  if (seen.loaderDetail && loader.address == 0 && !options.help) {
    error = "--loader-type, --loader-variant and --loader-id only go with --loader";
    return false;
  }
  // The address's default type is applied after reading. So "--loader 241" alone reports 65, while
  // "--loader-type 900 --loader 240" keeps 900.
  if (loader.address != 0 && !seen.loaderType) loader.typeCode = DefaultLoaderType(loader.address);
  // A device the simulator does not make has no symlink of ours, and the speed its host sets
  // cannot be seen from the device's side.
  if (!options.ttyPath.empty() && !options.linkPath.empty()) {
    error = "--link only goes with the simulator's own pty, not with --tty";
    return false;
  }
  // Devices that come and go are ptys made and closed by the simulator; a given device stays.
  if (!options.ttyPath.empty() && options.arrivals.count != 0) {
    error = "--arrivals only goes with the simulator's own pty, not with --tty";
    return false;
  }
  if (!options.ttyPath.empty() && !options.device.refusedBaudRates.empty()) {
    error = "--refuse-baud only goes with the simulator's own pty, not with --tty";
    return false;
  }
  return true;
}

std::string UsageText() {
  // main prints this as is for --help; it ends with a newline.
  return R"(Usage: pic32boot-sim [options]
Simulates the PIC32 device's serial bootloader (address 252) on a pseudo-terminal, or with
--tty on an existing serial device. Prints "pty: PATH" (or "tty: PATH") as its first line,
then serves until SIGTERM, SIGINT or SIGHUP.

Device:
  --type N           DeviceType byte (default 7)
  --version N        DeviceVersion word (default 0x8102; above 0x8000: 128-byte chunks)
  --fat-version N    FatVersion of the factory settings (default 0x0101)
  --settings FILE    start with this settings image (raw settings memory from address 0,
                     a multiple of 32 bytes, 4096 to 65536)
  --power-delay MS   from the first Identify to the bootloader's first answer (default 1500)
  --reply-delay MS   processing time of a command (default 2)
  --write-delay MS   processing time of ProgramBlock and StoreSettingsRegion (default 20)
  --wire-baud N      the line carries a byte at a time at N baud, 11 bits a byte (8 data bits,
                     no parity, 2 stop bits), echo and replies alike; processing times count
                     from a request's last byte (default: every byte crosses at once)
  --lenient-chunks   take LoadBlockChunk chunks of any length, placed by their own length
                     (by default only chunks of the version's ChunkSize get a reply)
  --no-echo          do not echo the host's bytes (the line is not RS485 with echo)
  --seed N           seed of the fault generator (and of --make-rom's data; default 1)
  --fault RULE       inject a fault; repeatable. RULE is KIND[=VALUE][:OPTION]...
                     kinds: drop corrupt busy truncate[=N] gap=MS delay=MS no-echo
                            zero-header bad-length program-result=EE,WW
                     options: cmd=C rate=P at=N[,N...] count=K
                     (gap and delay at most 86400000 ms; each option once per rule)
Files:
  --tty PATH         serve this existing serial device (a USB gadget's /dev/ttyGS0, a UART)
                     instead of a pty, set raw; first line "tty: PATH". A hang-up (the host
                     side unplugged) powers the device off and is logged; the line is opened
                     again until the host is back
  --link PATH        also make a symlink PATH to the pty (removed at exit)
  --log FILE         frame log, one line per frame: "<ms> H>D|D>H|EVT <hex bytes|text>"
  --dump DIR         at exit write settings.bin and block_XXXXXXXX.bin files into DIR
                     (and loader_image.bin with --loader)
                     (created, and checked to be writable, at start)
  --make-rom FILE    write a .rom for this --type/--version and exit
  --blocks N         blocks in that .rom (default 1)
  --base ADDR        its BaseAddress (default 0x1D000000: blocks at 0x9D000000 on)
Another device family (a firmware loader in place of the bootloader):
  --loader A         answer at address A, 240 or 241, as that family's loader does
  --loader-type N    type code its Identify reports (default 663 at 240, 65 at 241)
  --loader-variant V variant, 0 to 15, of its Identify reply (default 3)
  --loader-id HEX12  241's six identification bytes, as 12 hex digits (default 53494D4C4431)
  --refuse-baud N    do not hear the host while the line runs at N baud; repeatable
  --help             this text
  --version          (with no value) print the program's version and exit
A device that leaves and comes back (a production station's test):
  --arrivals N       N devices arrive in turn, each a new device on a new pty (the "pty:" line
                     again, then "serial: SERIAL"); when one leaves, its pty closes, the --link
                     symlink goes, "left: SERIAL" is printed, and --dump DIR gets its stores in
                     DIR/N; SIGUSR1 makes the device present leave
  --leave-idle MS    a device leaves once the host, having written to it, has been silent for
                     MS (default: only SIGUSR1 makes it leave)
  --away MS          from one device leaving to the next arriving (default 500)
  --serial-prefix P  serial numbers are P0001, P0002, ... (default SIM)
  --fault-arrivals L the --fault rules apply only to these arrivals, e.g. 2 or 1,3
Numbers are decimal or 0x hex.
)";
}

}  // namespace sim

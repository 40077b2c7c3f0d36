#include "options.h"

#include "number_text.h"
#include "rom_file.h"

namespace sim {
namespace {

// Walks the arguments; "--name value" and "--name=value" are both accepted.
class ArgReader {
 public:
  explicit ArgReader(const std::vector<std::string>& args) : args_(args) {}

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
    if (hasInline_) {
      value = inlineValue_;
      hasInline_ = false;
      return true;
    }
    if (index_ >= args_.size()) {
      error = name + " needs a value";
      return false;
    }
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

  bool UnusedInlineValue() const { return hasInline_; }

 private:
  const std::vector<std::string>& args_;
  size_t index_ = 0;
  std::string inlineValue_;
  bool hasInline_ = false;
};

bool ParseOne(ArgReader& reader, const std::string& name, ServerOptions& o, bool& romGeometry,
              std::string& error) {
  DeviceOptions& d = o.device;
  uint32_t n = 0;
  if (name == "--help" || name == "-h") {
    o.help = true;
  } else if (name == "--type") {
    if (!reader.Number(name, 0xFF, n, error)) return false;
    d.deviceType = static_cast<uint8_t>(n);
  } else if (name == "--version") {
    if (!reader.Number(name, 0xFFFF, n, error)) return false;
    d.deviceVersion = static_cast<uint16_t>(n);
  } else if (name == "--fat-version") {
    if (!reader.Number(name, 0xFFFF, n, error)) return false;
    d.fatVersion = static_cast<uint16_t>(n);
  } else if (name == "--power-delay") {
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
  } else if (name == "--make-rom") {
    return reader.Value(name, o.makeRomPath, error);
  } else if (name == "--blocks") {
    romGeometry = true;
    return reader.Number(name, 0xFFFF, o.romBlocks, error);
  } else if (name == "--base") {
    romGeometry = true;
    return reader.Number(name, 0xFFFFFFFF, o.romBase, error);
  } else {
    error = "unknown option '" + name + "' (see --help)";
    return false;
  }
  if (reader.UnusedInlineValue()) {
    error = name + " takes no value";
    return false;
  }
  return true;
}

}  // namespace

bool ParseCommandLine(const std::vector<std::string>& args, ServerOptions& options,
                      std::string& error) {
  ArgReader reader(args);
  std::string name;
  bool romGeometry = false;
  while (reader.Next(name)) {
    if (!ParseOne(reader, name, options, romGeometry, error)) return false;
  }
  if (romGeometry && options.makeRomPath.empty() && !options.help) {
    error = "--blocks and --base only go with --make-rom";
    return false;
  }
  return true;
}

std::string UsageText() {
  return R"(Usage: pic32boot-sim [options]
Simulates the PIC32 device's serial bootloader (address 252) on a pseudo-terminal.
Prints "pty: PATH" as its first line, then serves until SIGTERM, SIGINT or SIGHUP.

Device:
  --type N           DeviceType byte (default 7)
  --version N        DeviceVersion word (default 0x8102; above 0x8000: 128-byte chunks)
  --fat-version N    FatVersion of the factory settings (default 0x0101)
  --settings FILE    start with this settings image (raw settings memory from address 0,
                     a multiple of 32 bytes, 4096 to 65536)
  --power-delay MS   from the first Identify to the bootloader's first answer (default 1500)
  --reply-delay MS   processing time of a command (default 2)
  --write-delay MS   processing time of ProgramBlock and StoreSettingsRegion (default 20)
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
  --link PATH        also make a symlink PATH to the pty (removed at exit)
  --log FILE         frame log, one line per frame: "<ms> H>D|D>H|EVT <hex bytes|text>"
  --dump DIR         at exit write settings.bin and block_XXXXXXXX.bin files into DIR
                     (created, and checked to be writable, at start)
  --make-rom FILE    write a .rom for this --type/--version and exit
  --blocks N         blocks in that .rom (default 1)
  --base ADDR        its BaseAddress (default 0x1D000000: blocks at 0x9D000000 on)
  --help             this text
Numbers are decimal or 0x hex.
)";
}

}  // namespace sim

#pragma once
// Faults the simulated device injects on purpose, so that the host's handling of a bad line can be
// tested. A rule names one fault kind and which requests it hits; rules are given on the command
// line as text (ParseFault) or built directly by tests.
//
// Text form:  KIND[=VALUE][:OPTION]...
//   drop                  the command runs but its reply is lost
//   corrupt               the reply's checksum is wrong
//   busy                  the reply is the busy frame (command byte 255); the command does not run
//   truncate[=N]          only the first N bytes of the reply are sent (default: half of it)
//   gap=MS                the reply's second half follows its first half MS ms later
//   delay=MS              the reply comes MS ms later than usual (MS of gap and delay: at most
//                         kMaxFaultDelayMs, 24 hours)
//   no-echo               the request's bytes are not echoed
//   zero-header           the reply's address and header word are zero (checksum still right)
//   bad-length            the reply's length byte is 5
//   program-result=EE,WW  ProgramBlock answers EraseFlags EE, WriteResult WW (hex); a failing
//                         result leaves the block unwritten. Hits ProgramBlock requests only.
// Options choose the requests hit, counting only requests the rule applies to, from 1:
//   cmd=C        only requests with command C (decimal or 0x hex)
//   rate=P       each request with probability P (a plain decimal, 0..1), drawn from the device's
//                seeded generator
//   at=N[,N...]  the N-th request(s)
//   count=K      K requests in a row: from the first, or from the one that at=N names
//   (none)       every request
// Each option may appear once in a rule.
// Counting starts when the rule is installed and covers only requests the bootloader handles
// (well-formed, for it, while it runs).

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "bootloader.h"

namespace sim {

// The longest gap= or delay= a rule may give: 24 hours, far below the 2^31 ms at which due times
// on the wrapping millisecond tick would turn into the past.
constexpr uint32_t kMaxFaultDelayMs = 86400000;

enum class FaultKind {
  kDrop,
  kCorrupt,
  kBusy,
  kTruncate,
  kGap,
  kDelay,
  kNoEcho,
  kZeroHeader,
  kBadLength,
  kProgramResult,
};

struct FaultRule {
  FaultKind kind = FaultKind::kDrop;
  uint32_t value = 0;              // truncate: bytes kept (0 = half); gap, delay: milliseconds
  ProgramResult programResult;     // program-result only
  std::optional<uint8_t> command;  // only requests with this command
  double rate = -1;                // probability of a hit when >= 0
  std::vector<uint32_t> at;        // 1-based numbers of the requests hit
  uint32_t count = 0;              // requests hit in a row, when > 0
};

// Parses the text form above. Returns nothing and fills `error` when the text is not valid.
std::optional<FaultRule> ParseFault(const std::string& text, std::string& error);

// What the faults do to one request.
struct FaultEffects {
  bool drop = false;
  bool corrupt = false;
  bool busy = false;
  std::optional<uint32_t> truncateTo;  // 0 = half of the reply
  uint32_t gapMs = 0;
  uint32_t delayMs = 0;
  bool noEcho = false;
  bool zeroHeader = false;
  bool badLength = false;
  std::optional<ProgramResult> programResult;
  std::vector<std::string> names;  // the kinds that hit, for the frame log
};

class FaultInjector {
 public:
  explicit FaultInjector(uint32_t seed) : random_(seed) {}

  void Add(const FaultRule& rule) { rules_.push_back({rule, 0}); }
  void Clear() { rules_.clear(); }

  // Decides, for the next handled request with `command`, which faults hit it. Every rule that
  // applies counts the request, and every rate rule draws once, so the outcome for a request
  // depends only on the seed, the rules and the requests before it.
  FaultEffects Next(uint8_t command);

 private:
  struct ActiveRule {
    FaultRule rule;
    uint32_t seen;
  };
  bool Hits(const ActiveRule& active);

  std::mt19937 random_;
  std::vector<ActiveRule> rules_;
};

const char* FaultName(FaultKind kind);

}  // namespace sim

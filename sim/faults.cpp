/*
 * Turns the text form of a fault rule into a FaultRule, and at run time decides which rules hit
 * each handled request. ParseFault splits the text at ':' into the kind with its optional value,
 * which ParseValue checks against kKinds, and the options, which ParseOption checks one by one;
 * the finished rule is then checked as a whole. For each request, FaultInjector::Next walks the
 * installed rules in order and counts the request for every rule whose command matches. It then
 * asks Hits whether that rule fires and merges the effects of every hit into one FaultEffects.
 */
#include "faults.h"

#include <algorithm>
#include <cctype>
#include <locale>
#include <sstream>

#include "number_text.h"

namespace sim {
namespace {

// There is one row per fault kind: its text name, and whether a value after '=' is refused,
// optional or required.
struct KindInfo {
  const char* name;
  FaultKind kind;
  enum { kNoValue, kOptionalValue, kValue } value;
};

constexpr KindInfo kKinds[] = {
    {"drop", FaultKind::kDrop, KindInfo::kNoValue},
    {"corrupt", FaultKind::kCorrupt, KindInfo::kNoValue},
    {"busy", FaultKind::kBusy, KindInfo::kNoValue},
    {"truncate", FaultKind::kTruncate, KindInfo::kOptionalValue},
    {"gap", FaultKind::kGap, KindInfo::kValue},
    {"delay", FaultKind::kDelay, KindInfo::kValue},
    {"no-echo", FaultKind::kNoEcho, KindInfo::kNoValue},
    {"zero-header", FaultKind::kZeroHeader, KindInfo::kNoValue},
    {"bad-length", FaultKind::kBadLength, KindInfo::kNoValue},
    {"program-result", FaultKind::kProgramResult, KindInfo::kValue},
};

// Split always returns at least one part: "" gives {""} and "a::b" gives {"a", "", "b"}. An empty
// field between separators therefore reaches the field parsers and is refused there instead of
// being skipped.
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end - start));
    if (end == std::string::npos) return parts;
    start = end + 1;
  }
}

// True when `text` is not empty and holds only decimal (or, with `hex`, hexadecimal) digits.
bool IsDigits(const std::string& text, bool hex) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [hex](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return hex ? std::isxdigit(byte) != 0 : std::isdigit(byte) != 0;
  });
}

// One or two hex digits and nothing else: no sign, space or 0x, which strtoul would let through.
bool ParseHexByte(const std::string& text, uint8_t& out) {
  if (text.size() > 2 || !IsDigits(text, true)) return false;
  // This cannot throw, because one or two hex digits always parse and fit in a byte.
  out = static_cast<uint8_t>(std::stoul(text, nullptr, 16));
  return true;
}

// A plain decimal from 0 to 1: digits with an optional fraction ("0", "1", "0.25", ".5"). Signs,
// spaces, exponents and hex floats, which strtod would take, are refused. The value is read in
// the classic locale, so a host program's locale cannot change the decimal point.
bool ParseRate(const std::string& text, double& out) {
  const size_t point = text.find('.');
  const std::string whole = text.substr(0, point);
  const std::string fraction = point == std::string::npos ? "" : text.substr(point + 1);
  // Examples: "5." passes (whole "5", empty fraction); "." fails because both sides are empty;
  // "1.0.0" fails because its fraction "0.0" holds a point.
  const bool plain = point == std::string::npos
                         ? IsDigits(whole, false)
                         : (whole.empty() || IsDigits(whole, false)) &&
                               (fraction.empty() || IsDigits(fraction, false)) &&
                               whole.size() + fraction.size() > 0;
  if (!plain) return false;
  std::istringstream in(text);
  in.imbue(std::locale::classic());
  double value = 0;
  // The digit check lets through values such as "2" or "1.5", so the range is checked after the
  // read.
  if (!(in >> value) || value < 0.0 || value > 1.0) return false;
  out = value;
  return true;
}

bool ParseValue(const KindInfo& info, const std::string& value, FaultRule& rule,
                std::string& error) {
  if (info.kind == FaultKind::kProgramResult) {
    const auto bytes = Split(value, ',');
    if (bytes.size() != 2 || !ParseHexByte(bytes[0], rule.programResult.eraseFlags) ||
        !ParseHexByte(bytes[1], rule.programResult.writeResult)) {
      error = "program-result needs two hex bytes, e.g. program-result=01,00";
      return false;
    }
    return true;
  }
  // Zero is refused, so truncate=0 cannot be given; a truncate rule gets the half-of-the-reply
  // case only by leaving out its value.
  if (!ParseNumber(value, 0xFFFFFFFFu, rule.value) || rule.value == 0) {
    error = std::string(info.name) + " needs a positive number, not '" + value + "'";
    return false;
  }
  // Only gap and delay have this upper bound; truncate accepts any positive 32-bit count.
  if ((info.kind == FaultKind::kGap || info.kind == FaultKind::kDelay) &&
      rule.value > kMaxFaultDelayMs) {
    error = std::string(info.name) + "=" + value + " is too long; at most " +
            std::to_string(kMaxFaultDelayMs) + " ms (24 h)";
    return false;
  }
  return true;
}

// `given` holds the keys of the options already seen in this rule: a second cmd=, rate=, at= or
// count= would silently replace or extend the first, so it is refused instead.
bool ParseOption(const std::string& option, std::vector<std::string>& given, FaultRule& rule,
                 std::string& error) {
  const size_t equals = option.find('=');
  const std::string key = option.substr(0, equals);
  const std::string value = equals == std::string::npos ? "" : option.substr(equals + 1);
  const bool known = key == "rate" || key == "cmd" || key == "count" || key == "at";
  // Only the four known keys are checked for repeats. An unknown key falls through every test
  // below to the common error, and so does a known key whose value does not parse.
  if (known && std::find(given.begin(), given.end(), key) != given.end()) {
    error = key + "= given twice in one rule";
    return false;
  }
  given.push_back(key);
  uint32_t number = 0;
  if (key == "rate" && ParseRate(value, rule.rate)) return true;
  if (key == "cmd" && ParseNumber(value, 255, number)) {
    rule.command = static_cast<uint8_t>(number);
    return true;
  }
  // The count must be positive, because 0 is how FaultRule marks the option as absent.
  if (key == "count" && ParseNumber(value, 0xFFFFFFFFu, rule.count) && rule.count > 0) return true;
  if (key == "at" && !value.empty()) {
    const std::vector<std::string> parts = Split(value, ',');
    std::vector<uint32_t> at;
    for (const std::string& part : parts) {
      // A part that is not a positive number stops the loop early, so the size test below fails;
      // for example, at=3,0 fails on its 0.
      if (!ParseNumber(part, 0xFFFFFFFFu, number) || number == 0) break;
      at.push_back(number);
    }
    if (at.size() == parts.size()) {
      rule.at = std::move(at);
      return true;
    }
  }
  error = "bad fault option '" + option + "' (expected cmd=C, rate=P, at=N[,N...] or count=K)";
  return false;
}

}  // namespace

// This is a linear search of kKinds; "?" is the fallback for a kind without a row.
const char* FaultName(FaultKind kind) {
  for (const KindInfo& info : kKinds) {
    if (info.kind == kind) return info.name;
  }
  return "?";
}

std::optional<FaultRule> ParseFault(const std::string& text, std::string& error) {
  const std::vector<std::string> fields = Split(text, ':');
  // Split returns at least one field, so fields[0] exists even for empty text, which then fails as
  // an unknown fault with an empty name.
  const size_t equals = fields[0].find('=');
  const std::string name = fields[0].substr(0, equals);
  const auto info = std::find_if(std::begin(kKinds), std::end(kKinds),
                                 [&name](const KindInfo& k) { return name == k.name; });
  if (info == std::end(kKinds)) {
    error = "unknown fault '" + name + "'";
    return std::nullopt;
  }
  FaultRule rule;
  rule.kind = info->kind;
  // Without a value, an optional-value kind keeps FaultRule::value at 0, which for truncate means
  // half of the reply.
  if (equals == std::string::npos) {
    if (info->value == KindInfo::kValue) {
      error = "fault " + name + " needs a value (" + name + "=...)";
      return std::nullopt;
    }
  } else {
    if (info->value == KindInfo::kNoValue) {
      error = "fault " + name + " takes no value";
      return std::nullopt;
    }
    if (!ParseValue(*info, fields[0].substr(equals + 1), rule, error)) return std::nullopt;
  }
  // `given` lives across all of this rule's options, so ParseOption can refuse a key that appears
  // a second time.
  std::vector<std::string> given;
  for (size_t i = 1; i < fields.size(); ++i) {
    if (!ParseOption(fields[i], given, rule, error)) return std::nullopt;
  }
  // `rate` keeps its default of -1 unless rate= was given, so rate >= 0 means the option is
  // present.
  if (rule.rate >= 0 && (!rule.at.empty() || rule.count > 0)) {
    error = "fault " + name + ": rate cannot be combined with at or count";
    return std::nullopt;
  }
  // Example: at=5:count=3 hits requests 5, 6 and 7, while at=5,9:count=3 is refused here.
  if (rule.count > 0 && rule.at.size() > 1) {
    error = "fault " + name + ": count takes a single starting request in at";
    return std::nullopt;
  }
  // A program-result rule without cmd= is given kProgramBlock as its command, so it counts only
  // ProgramBlock requests; any other cmd= is refused.
  if (rule.kind == FaultKind::kProgramResult) {
    if (rule.command && *rule.command != kProgramBlock) {
      error = "program-result only applies to ProgramBlock (cmd=20)";
      return std::nullopt;
    }
    rule.command = kProgramBlock;
  }
  return rule;
}

// `seen` was already incremented for this request, so the first request is number 1. The options
// are tried in this order: rate, then count (with at as its start), then at alone, then every
// request.
bool FaultInjector::Hits(const ActiveRule& active) {
  const FaultRule& rule = active.rule;
  const uint32_t n = active.seen;
  if (rule.rate >= 0) {
    // Scaled by hand rather than through a distribution, whose output the library may choose.
    return static_cast<double>(random_()) < rule.rate * 4294967296.0;
  }
  if (rule.count > 0) {
    const uint32_t first = rule.at.empty() ? 1 : rule.at.front();
    // n >= first is tested first so that n - first cannot wrap; with at=5 and count=3, seen values
    // 5, 6 and 7 hit.
    return n >= first && n - first < rule.count;
  }
  if (!rule.at.empty()) return std::find(rule.at.begin(), rule.at.end(), n) != rule.at.end();
  return true;
}

FaultEffects FaultInjector::Next(uint8_t command) {
  FaultEffects effects;
  for (ActiveRule& active : rules_) {
    const FaultRule& rule = active.rule;
    // A rule whose cmd= does not match neither counts the request nor draws a random number, so
    // its counter covers only the requests it applies to.
    if (rule.command && *rule.command != command) continue;
    ++active.seen;
    if (!Hits(active)) continue;
    // Names are collected in rule order, for the frame log line.
    effects.names.push_back(FaultName(rule.kind));
    // Boolean effects are simply switched on. truncateTo, gapMs and programResult take the value
    // of the last rule in rules_ that hits, while delays are summed.
    switch (rule.kind) {
      case FaultKind::kDrop:
        effects.drop = true;
        break;
      case FaultKind::kCorrupt:
        effects.corrupt = true;
        break;
      case FaultKind::kBusy:
        effects.busy = true;
        break;
      case FaultKind::kTruncate:
        effects.truncateTo = rule.value;
        break;
      case FaultKind::kGap:
        effects.gapMs = rule.value;
        break;
      case FaultKind::kDelay:
        // Several delay rules add up; the sum saturates rather than wrapping round to a short one.
        effects.delayMs = static_cast<uint32_t>(
            std::min<uint64_t>(uint64_t{effects.delayMs} + rule.value, 0xFFFFFFFFu));
        break;
      case FaultKind::kNoEcho:
        effects.noEcho = true;
        break;
      case FaultKind::kZeroHeader:
        effects.zeroHeader = true;
        break;
      case FaultKind::kBadLength:
        effects.badLength = true;
        break;
      case FaultKind::kProgramResult:
        effects.programResult = rule.programResult;
        break;
    }
  }
  return effects;
}

}  // namespace sim

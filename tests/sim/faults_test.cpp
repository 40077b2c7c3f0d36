// Fault rules: their text form, which requests they hit, and what each does on the line.

#include "faults.h"

#include <gtest/gtest.h>

#include <numeric>

#include "device.h"
#include "frame_codec.h"
#include "test_support.h"

namespace {

using simtest::Call;
using simtest::Concat;
using simtest::Hex;
using simtest::Word;

using simtest::kIdentify;
using simtest::kIdentifyReply;

// Parses one rule and records a test failure carrying the parser's error when the text is refused.
// A refused rule comes back as a default FaultRule, so the calling test can still run to its end.
sim::FaultRule Rule(const std::string& text) {
  std::string error;
  const auto rule = sim::ParseFault(text, error);
  EXPECT_TRUE(rule.has_value()) << text << ": " << error;
  return rule.value_or(sim::FaultRule{});
}

// Besides the fields given in the text, this shows the defaults the parser fills in.
// program-result implies the ProgramBlock command (20) without any cmd=, a bare truncate keeps
// value 0, and a rule with no options has a negative rate, no at positions and count 0.
TEST(FaultText, FieldsOfValidRules) {
  sim::FaultRule r = Rule("drop:rate=0.25");
  EXPECT_EQ(r.kind, sim::FaultKind::kDrop);
  EXPECT_DOUBLE_EQ(r.rate, 0.25);

  r = Rule("busy:at=5");
  EXPECT_EQ(r.kind, sim::FaultKind::kBusy);
  EXPECT_EQ(r.at, std::vector<uint32_t>{5});

  r = Rule("delay=300:count=2");
  EXPECT_EQ(r.kind, sim::FaultKind::kDelay);
  EXPECT_EQ(r.value, 300u);
  EXPECT_EQ(r.count, 2u);

  // The two hex bytes go to eraseFlags and writeResult in that order, so 01 gives 0x01 and 0A
  // gives 0x0A.
  r = Rule("program-result=01,0A:count=2");
  EXPECT_EQ(r.kind, sim::FaultKind::kProgramResult);
  EXPECT_EQ(r.programResult.eraseFlags, 0x01);
  EXPECT_EQ(r.programResult.writeResult, 0x0A);
  EXPECT_EQ(r.command, std::optional<uint8_t>(20));

  // cmd= takes hex with a 0x prefix, so 0x0A is command 10, and at= takes a comma list of request
  // positions.
  r = Rule("truncate:cmd=0x0A:at=3,7");
  EXPECT_EQ(r.kind, sim::FaultKind::kTruncate);
  EXPECT_EQ(r.value, 0u);
  EXPECT_EQ(r.command, std::optional<uint8_t>(10));
  EXPECT_EQ(r.at, (std::vector<uint32_t>{3, 7}));

  r = Rule("no-echo");
  EXPECT_EQ(r.kind, sim::FaultKind::kNoEcho);
  EXPECT_LT(r.rate, 0);
  EXPECT_TRUE(r.at.empty());
  EXPECT_EQ(r.count, 0u);
}

struct RateCase {
  const char* text;
  double rate;
};

class RateTextTest : public testing::TestWithParam<RateCase> {};

// Each accepted spelling, including a leading dot as in .5, must read back as the same double.
TEST_P(RateTextTest, PlainDecimalsFrom0To1AreTaken) {
  EXPECT_DOUBLE_EQ(Rule(std::string("drop:rate=") + GetParam().text).rate, GetParam().rate);
}

INSTANTIATE_TEST_SUITE_P(Rates, RateTextTest,
                         testing::Values(RateCase{"0", 0.0}, RateCase{"1", 1.0},
                                         RateCase{"0.25", 0.25}, RateCase{".5", 0.5},
                                         RateCase{"1.0", 1.0}, RateCase{"0.125", 0.125}));

// 86400000 ms is 24 hours, the largest delay and gap accepted. The last check shows that
// program-result also takes lowercase single-digit hex, reading a as 0x0A.
TEST(FaultText, DelayAndGapUpTo24HoursAreTaken) {
  EXPECT_EQ(Rule("delay=86400000").value, sim::kMaxFaultDelayMs);
  EXPECT_EQ(Rule("gap=86400000").value, 86400000u);
  EXPECT_EQ(Rule("program-result=a,F").programResult.eraseFlags, 0x0A);
}

struct BadTextCase {
  const char* text;
  const char* message;  // a part of the error
};

class BadFaultTextTest : public testing::TestWithParam<BadTextCase> {};

// Only a fragment of the message has to appear, so several cases can share the kBadOption and
// kBadResult texts.
TEST_P(BadFaultTextTest, IsRefusedWithAMessage) {
  std::string error;
  EXPECT_FALSE(sim::ParseFault(GetParam().text, error).has_value());
  EXPECT_NE(error.find(GetParam().message), std::string::npos) << GetParam().text << ": " << error;
}

constexpr char kBadOption[] = "bad fault option";
constexpr char kBadResult[] = "program-result needs two hex bytes";

// These cases show how strict the option syntax is. rate must be a plain decimal in 0..1 with no
// sign, spaces, exponent, hex form or nan, and even -0 fails. at positions start at 1 and may not
// be empty, count must be positive, and cmd must fit a byte. Each option may appear once, rate
// excludes at and count, and count allows a single at.
INSTANTIATE_TEST_SUITE_P(
    Texts, BadFaultTextTest,
    testing::Values(
        BadTextCase{"bogus", "unknown fault 'bogus'"}, BadTextCase{"", "unknown fault ''"},
        BadTextCase{"delay", "delay needs a value"},
        BadTextCase{"delay=abc", "delay needs a positive number"},
        BadTextCase{"delay=0", "delay needs a positive number"},
        BadTextCase{"delay=86400001", "delay=86400001 is too long; at most 86400000 ms"},
        BadTextCase{"gap=0xFFFFFFFF", "gap=0xFFFFFFFF is too long; at most 86400000 ms"},
        BadTextCase{"drop=3", "drop takes no value"},
        BadTextCase{"truncate=0", "truncate needs a positive number"},
        BadTextCase{"program-result=01", kBadResult},
        BadTextCase{"program-result=01,00,02", kBadResult},
        BadTextCase{"program-result=100,00", kBadResult},
        BadTextCase{"program-result=-1,00", kBadResult},
        BadTextCase{"program-result=+1,00", kBadResult},
        BadTextCase{"program-result= 1,00", kBadResult},
        BadTextCase{"program-result=,00", kBadResult},
        BadTextCase{"program-result=01,0x", kBadResult},
        BadTextCase{"program-result=01,00:cmd=10", "program-result only applies to ProgramBlock"},
        BadTextCase{"busy:rate=1.5", kBadOption}, BadTextCase{"busy:rate=", kBadOption},
        BadTextCase{"busy:rate= 0.5", kBadOption}, BadTextCase{"busy:rate=+0.5", kBadOption},
        BadTextCase{"busy:rate=-0", kBadOption}, BadTextCase{"busy:rate=0x0.8p0", kBadOption},
        BadTextCase{"busy:rate=5e-1", kBadOption}, BadTextCase{"busy:rate=.", kBadOption},
        BadTextCase{"busy:rate=0.5 ", kBadOption}, BadTextCase{"busy:rate=nan", kBadOption},
        BadTextCase{"busy:at=0", kBadOption}, BadTextCase{"busy:at=1,,2", kBadOption},
        BadTextCase{"busy:at=1:at=2", "at= given twice"},
        BadTextCase{"busy:cmd=1:cmd=2", "cmd= given twice"},
        BadTextCase{"busy:count=0", kBadOption},
        BadTextCase{"busy:at=2:rate=0.5", "rate cannot be combined with at or count"},
        BadTextCase{"busy:count=2:at=1,3", "count takes a single starting request"},
        BadTextCase{"busy:cmd=256", kBadOption}, BadTextCase{"busy:when=1", kBadOption},
        BadTextCase{"busy:", kBadOption}));

// Sends `n` Identify requests and tells which of them got no normal reply.
std::vector<bool> HitPattern(sim::Device& device, int n, uint32_t startMs = 0) {
  // Requests go out 10 ms apart from startMs. Any reply other than the plain Identify reply counts
  // as a hit, so a missing reply and a changed one both read as true.
  std::vector<bool> hits;
  for (int i = 0; i < n; ++i) {
    const auto emissions = device.HostWrote(kIdentify, startMs + 10 * i);
    hits.push_back(simtest::ReplyBytes(emissions, false) != kIdentifyReply);
  }
  return hits;
}

// Builds quiet options with one parsed rule and a fixed seed, so rate-based rules draw the same
// sequence on every run.
sim::DeviceOptions WithFault(const std::string& text, uint32_t seed = 1) {
  sim::DeviceOptions options = simtest::QuietOptions();
  options.faults.push_back(Rule(text));
  options.seed = seed;
  return options;
}

struct SelectionCase {
  const char* rule;
  std::vector<bool> hits;
};

class FaultSelectionTest : public testing::TestWithParam<SelectionCase> {};

TEST_P(FaultSelectionTest, HitsTheChosenRequests) {
  sim::Device device(WithFault(GetParam().rule));
  EXPECT_EQ(HitPattern(device, 6), GetParam().hits);
}

// Positions in at= count from 1: at=2,4 hits the second and fourth requests, and at=3:count=2 hits
// two requests in a row from the third. cmd=5 never matches, because every request here is
// Identify.
INSTANTIATE_TEST_SUITE_P(Rules, FaultSelectionTest,
                         testing::Values(SelectionCase{"busy", {1, 1, 1, 1, 1, 1}},
                                         SelectionCase{"busy:at=2,4", {0, 1, 0, 1, 0, 0}},
                                         SelectionCase{"busy:count=2", {1, 1, 0, 0, 0, 0}},
                                         SelectionCase{"busy:at=3:count=2", {0, 0, 1, 1, 0, 0}},
                                         SelectionCase{"busy:rate=0", {0, 0, 0, 0, 0, 0}},
                                         SelectionCase{"busy:rate=1", {1, 1, 1, 1, 1, 1}},
                                         SelectionCase{"busy:cmd=5", {0, 0, 0, 0, 0, 0}}));

// Only command-5 requests advance the rule's count. So at=2 drops the second ReadSettingsPage,
// which is the fourth request overall, and the Identify in between is not counted.
TEST(FaultSelection, CommandFilterCountsOnlyThatCommand) {
  sim::Device device(WithFault("drop:cmd=5:at=2"));
  EXPECT_TRUE(Call(device, sim::kIdentify));
  EXPECT_TRUE(Call(device, sim::kReadSettingsPage, Word(1)));
  EXPECT_TRUE(Call(device, sim::kIdentify));
  EXPECT_FALSE(Call(device, sim::kReadSettingsPage, Word(2)));
  EXPECT_TRUE(Call(device, sim::kReadSettingsPage, Word(3)));
}

// Equal seeds must give equal 64-request patterns, and a different seed must give a different one.
// At rate 0.5 the pattern must hold both hits and misses.
TEST(FaultSelection, RateDrawsFollowTheSeed) {
  sim::Device first(WithFault("busy:rate=0.5", 42));
  sim::Device again(WithFault("busy:rate=0.5", 42));
  sim::Device other(WithFault("busy:rate=0.5", 43));
  const auto pattern = HitPattern(first, 64);
  EXPECT_EQ(HitPattern(again, 64), pattern);
  EXPECT_NE(HitPattern(other, 64), pattern);
  const auto hits = std::count(pattern.begin(), pattern.end(), true);
  EXPECT_GT(hits, 0);
  EXPECT_LT(hits, 64);
}

// The three requests made before AddFault are not counted, so count=1 hits the first request after
// it. ClearFaults then removes the busy rule along with the spent one, leaving no hits.
TEST(FaultSelection, RuleAddedLaterCountsFromItsInstallation) {
  sim::Device device(simtest::QuietOptions());
  HitPattern(device, 3);
  device.AddFault(Rule("busy:count=1"));
  EXPECT_EQ(HitPattern(device, 3), (std::vector<bool>{1, 0, 0}));
  device.AddFault(Rule("busy"));
  device.ClearFaults();
  EXPECT_EQ(HitPattern(device, 2), (std::vector<bool>{0, 0}));
}

struct EffectCase {
  const char* name;
  const char* rule;
  // Whether the request's own echo is expected at 100 ms, ahead of the listed emissions.
  bool echo;
  // Expected emissions after the request at 100 ms, with replyDelayMs 2.
  std::vector<sim::Emission> emissions;
};

class FaultEffectTest : public testing::TestWithParam<EffectCase> {};

TEST_P(FaultEffectTest, ChangesTheLineAsDescribed) {
  // Echo is switched on here so that the no-echo case can show its effect.
  sim::DeviceOptions options = WithFault(GetParam().rule);
  options.echo = true;
  sim::Device device(options);
  const auto emissions = device.HostWrote(kIdentify, 100);
  std::vector<sim::Emission> expected;
  if (GetParam().echo) expected.push_back({100, kIdentify});
  expected.insert(expected.end(), GetParam().emissions.begin(), GetParam().emissions.end());
  ASSERT_EQ(emissions.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(emissions[i].atMs, expected[i].atMs) << "emission " << i;
    EXPECT_EQ(emissions[i].bytes, expected[i].bytes) << "emission " << i;
  }
}

// Read each frame as length, address FC, two header bytes, command, data and checksum. None never
// fires, since its count starts at request 9. Corrupt changes only the last byte, and Busy replies
// with a bare frame whose command byte is FF. A bare truncate keeps 6 of the 13 bytes and
// truncate=2 keeps 2. Gap sends those 6 bytes, then the other 7 at 102 + 150 = 252 ms, and Delay
// moves the reply to 402 ms. ZeroHeader zeroes address and header and recomputes the checksum as
// 7E. BadLength writes 05 into the length byte.
INSTANTIATE_TEST_SUITE_P(
    Kinds, FaultEffectTest,
    testing::Values(
        EffectCase{"None", "busy:count=1:at=9", true, {{102, kIdentifyReply}}},
        EffectCase{"Drop", "drop", true, {}},
        EffectCase{
            "Corrupt", "corrupt", true, {{102, Hex("0D FC 01 00 01 07 02 81 53 49 4D 01 82")}}},
        EffectCase{"Busy", "busy", true, {{102, Hex("06 FC 01 00 FF FE")}}},
        EffectCase{"TruncateHalf", "truncate", true, {{102, Hex("0D FC 01 00 01 07")}}},
        EffectCase{"TruncateTo2", "truncate=2", true, {{102, Hex("0D FC")}}},
        EffectCase{"Gap",
                   "gap=150",
                   true,
                   {{102, Hex("0D FC 01 00 01 07")}, {252, Hex("02 81 53 49 4D 01 81")}}},
        EffectCase{"Delay", "delay=300", true, {{402, kIdentifyReply}}},
        EffectCase{"NoEcho", "no-echo", false, {{102, kIdentifyReply}}},
        EffectCase{"ZeroHeader",
                   "zero-header",
                   true,
                   {{102, Hex("0D 00 00 00 01 07 02 81 53 49 4D 01 7E")}}},
        EffectCase{"BadLength",
                   "bad-length",
                   true,
                   {{102, Hex("05 FC 01 00 01 07 02 81 53 49 4D 01 81")}}}),
    [](const auto& info) { return std::string(info.param.name); });

struct LongDelayCase {
  const char* name;
  uint32_t replyDelayMs;
  std::vector<const char*> rules;
  std::vector<uint32_t> aheadMs;  // of each emission after the request, from the request's time
};

class LongDelayTest : public testing::TestWithParam<LongDelayCase> {};

// Due times are read as signed differences from the present, so a long delay must stay less than
// 2^31 ms ahead; one that wrapped round would look overdue and be sent at once. The request is
// made just before the tick wraps to show that the sum is taken on the wrapping tick too.
TEST_P(LongDelayTest, IsNotDeliveredEarly) {
  sim::DeviceOptions options = simtest::QuietOptions();
  options.replyDelayMs = GetParam().replyDelayMs;
  for (const char* text : GetParam().rules) options.faults.push_back(Rule(text));
  sim::Device device(options);
  // 0xFFFFFF00 is 256 ms before the tick wraps, so every due time below lies past the wrap.
  const uint32_t now = 0xFFFFFF00u;
  const auto emissions = device.HostWrote(kIdentify, now);
  ASSERT_EQ(emissions.size(), GetParam().aheadMs.size());
  for (size_t i = 0; i < emissions.size(); ++i) {
    // The unsigned difference undoes the wrap, and the signed check requires each emission to lie
    // ahead of the request rather than look overdue.
    EXPECT_EQ(emissions[i].atMs - now, GetParam().aheadMs[i]) << "emission " << i;
    EXPECT_GT(static_cast<int32_t>(emissions[i].atMs - now), 0) << "emission " << i;
  }
}

// Due times are capped at 0x7FFFFFFF ms ahead. One day plus 2 ms stays exact, but 0x7FFFFFFF plus
// one day and 60 one-day delays (5184000000 ms) both land on the cap. With a gap, the later half
// sits on the cap and the first half comes 86400000 ms before it, so the gap keeps its length.
INSTANTIATE_TEST_SUITE_P(
    Delays, LongDelayTest,
    testing::Values(
        LongDelayCase{"OneDay", 2, {"delay=86400000"}, {86400002}},
        LongDelayCase{"LongestReplyDelayAndOneDay", 0x7FFFFFFF, {"delay=86400000"}, {0x7FFFFFFF}},
        LongDelayCase{
            "ManyDelayRules", 2, std::vector<const char*>(60, "delay=86400000"), {0x7FFFFFFF}},
        LongDelayCase{"DelayThenGap",
                      0x7FFFFFFF,
                      {"delay=86400000", "gap=86400000"},
                      {0x7FFFFFFF - 86400000, 0x7FFFFFFF}}),
    [](const auto& info) { return std::string(info.param.name); });

// The busy rule answers with the busy frame and leaves the settings buffer at FF, which shows that
// the LoadSettingsChunk carrying 42 was never run.
TEST(FaultEffect, BusyRequestIsNotCarriedOut) {
  sim::Device device(WithFault("busy"));
  device.PowerCycle(0);
  const auto emissions =
      device.HostWrote(sim::BuildRequest(252, sim::kLoadSettingsChunk, Hex("00 00 01 00 42")), 0);
  EXPECT_EQ(simtest::ReplyBytes(emissions, false), Hex("06 FC 01 00 FF FE"));
  EXPECT_EQ(device.SettingsBuffer()[0], 0xFF);
}

// A drop loses only the reply: the request still counts as handled and its 42 reaches the settings
// buffer, even though Call reports failure.
TEST(FaultEffect, DroppedReplysRequestIsCarriedOut) {
  sim::Device device(WithFault("drop"));
  device.PowerCycle(0);
  EXPECT_FALSE(Call(device, sim::kLoadSettingsChunk, Hex("00 00 01 00 42")));
  EXPECT_EQ(device.HandledRequests(), 1u);
  EXPECT_EQ(device.SettingsBuffer()[0], 0x42);
}

struct ProgramCase {
  const char* rule;
  std::vector<const char*> replies;  // of three ProgramBlock requests in a row
  std::vector<bool> written;
};

class ProgramResultTest : public testing::TestWithParam<ProgramCase> {};

// One Identify goes first to show that other commands don't advance the rule. Blocks go to
// 0x9D000000, 0x9D001000 and 0x9D002000, and a block shows up in ProgramMemory only when its reply
// reports success.
TEST_P(ProgramResultTest, GivenResultsAnswerTheNextBlocks) {
  sim::Device device(WithFault(GetParam().rule));
  ASSERT_TRUE(Call(device, sim::kIdentify));  // not counted: the rule only sees ProgramBlock
  for (size_t i = 0; i < 3; ++i) {
    const uint32_t address = 0x9D000000u + 0x1000u * static_cast<uint32_t>(i);
    std::vector<uint8_t> args;
    sim::AppendU32(args, address);
    EXPECT_EQ(Call(device, sim::kProgramBlock, args), Hex(GetParam().replies[i])) << i;
    EXPECT_EQ(device.ProgramMemory().count(address) == 1, GetParam().written[i]) << i;
  }
}

// Each of 01 in eraseFlags, 02 in eraseFlags and 03 in writeResult stops the block from being
// written. count=2 hits the first two blocks, at=2 the second and at=1 the first.
INSTANTIATE_TEST_SUITE_P(
    Results, ProgramResultTest,
    testing::Values(
        ProgramCase{
            "program-result=01,00:count=2", {"01 00", "01 00", "00 00"}, {false, false, true}},
        ProgramCase{"program-result=00,03:at=2", {"00 00", "00 03", "00 00"}, {true, false, true}},
        ProgramCase{"program-result=02,00:at=1", {"02 00", "00 00", "00 00"}, {false, true, true}},
        // Bits 2-7 of EraseFlags and WriteResult above 4 still count as success.
        ProgramCase{
            "program-result=FC,05:count=1", {"FC 05", "00 00", "00 00"}, {true, true, true}}));

}  // namespace

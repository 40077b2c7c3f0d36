/*
 * Drives dl::TDL_RS over the fixture's memory serial line on a virtual clock, with the device
 * played by the onWrite hook, which logs each write's tick, echoes it when asked and passes it to
 * a reply function. The cases pin each transaction's timing to the millisecond: the pause before
 * writing, the first-byte deadline of ReplyTimeout plus a length allowance, the wait between
 * bytes, and three attempts 50 ms apart. They also pin the error text and kind of each failure,
 * RTS and priority on the echo line (mode 2), the short header, refusal of nested requests, and
 * the constructor's menu entry and defaults.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <stdexcept>

#include "link_error.h"
#include "link_fixture.h"

namespace {

using Kind = dl::LinkErrorKind;

// Exchange-error texts as the cases pair them: code 0 for a wrong checksum, 4 for an all-zero full
// header, 2 for a zero address in a short header.
const std::string kExchange0 = "RS232. Ошибка обмена.(0)";
const std::string kExchange4 = "RS232. Ошибка обмена.(4)";
const std::string kExchange2 = "RS232. Ошибка обмена.(2)";
const std::string kBusy =
    "Устройство занято. Возможно, оно находится в режиме местного управления.";
// Identify as written: length 6, address 252, then 0x01, 0x00 and command 1. The last byte brings
// the byte sum to 0 modulo 256: 6 + 252 + 1 + 0 + 1 = 260, and 260 + 252 = 512.
const Bytes kIdentify{0x06, 0xFC, 0x01, 0x00, 0x01, 0xFC};

class EngineTest : public LinkFixture {
 protected:
  void SetUp() override {
    MakeLink({1});
    link->SetActive(true);
    link->SetBaudRate(19200);
    link->ReplyTimeout = 100;
    // The echo is queued before reply runs, so it is on the line ahead of any answer.
    LineOf(1).onWrite = [this](const Bytes& bytes, uint32_t tick) {
      writeTicks.push_back(tick);
      if (echo) LineOf(1).Deliver(bytes, tick);
      if (reply) reply(bytes, tick);
    };
  }

  // Every request gets `frame` back `delayMs` after it was written.
  void AnswerWith(Bytes frame, uint32_t delayMs = 1) {
    reply = [this, frame, delayMs](const Bytes&, uint32_t tick) {
      LineOf(1).Deliver(frame, tick + delayMs);
    };
  }

  // The text of the request's failure; its kind goes to `kind`.
  std::string TransactError() {
    // Reset first, so a request that does not throw leaves kind empty.
    kind.reset();
    try {
      link->Request(252, 1);
    } catch (const dl::LinkError& e) {
      kind = e.Kind();
      return e.what();
    }
    return "no error";
  }

  bool echo = false;
  std::optional<Kind> kind;  // of the last TransactError
  std::function<void(const Bytes&, uint32_t)> reply;
  std::vector<uint32_t> writeTicks;
};

// The deadline is ReplyTimeout plus an allowance that grows with WritePos: 2 ms for 5 bytes, 4 ms
// for 7 or 9, and 67 ms for 134, giving 500 + 67 = 567.
TEST_F(EngineTest, FirstByteDeadlineAllowsForTheRequestLength) {
  struct Case {
    int writePos;
    uint16_t replyTimeout;
    uint32_t deadline;
  } cases[] = {{5, 100, 102}, {9, 800, 804}, {7, 500, 504}, {134, 500, 567}};
  for (const auto& c : cases) {
    link->WritePos = c.writePos;
    link->ReplyTimeout = c.replyTimeout;
    EXPECT_EQ(c.replyTimeout + link->RequestAllowanceMs(), c.deadline) << c.writePos;

    // A reply whose first byte arrives in the deadline's own millisecond is taken.
    uint32_t t0 = clock.TickMs();
    // The bound is inclusive: a first byte at exactly t0 + deadline is accepted.
    LineOf(1).Deliver(MakeFrame({0xFC, 0x01, 0x00, 0x01}), t0 + c.deadline);
    EXPECT_NO_THROW(link->ReceiveFrame()) << c.writePos;

    // Without a reply the wait ends in the first millisecond past the deadline.
    t0 = clock.TickMs();
    try {
      link->ReceiveFrame();
      ADD_FAILURE() << "no error";
    } catch (const dl::LinkError& e) {
      EXPECT_EQ(e.what(), kNoLink);
    }
    // With no byte the wait fails at deadline + 1. For 5 bytes at 100 ms that is 103 ms, the
    // figure used throughout below.
    EXPECT_EQ(clock.TickMs() - t0, c.deadline + 1) << c.writePos;
  }
}

TEST_F(EngineTest, DeadlinesHoldAcrossAWrapOfTheTickCounter) {
  // The clock starts 16 ms before the 32-bit tick wraps. The 103 ms wait crosses zero, and the
  // unsigned difference still comes out as 103.
  clock.Set(0xFFFFFFF0u);
  link->WritePos = 5;
  const uint32_t t0 = clock.TickMs();
  EXPECT_THROW(link->ReceiveFrame(), dl::LinkError);
  EXPECT_EQ(clock.TickMs() - t0, 103u);
}

TEST_F(EngineTest, TheBetweenBytesWaitHoldsAcrossAWrapOfTheTickCounter) {
  // The clock starts 128 ms before the wrap. Each attempt takes 1 ms for the three bytes plus 201
  // ms of waiting after the last one, so the first attempt already crosses zero. In all 3 * 202 +
  // 2 * 50 = 706 ms.
  clock.Set(0xFFFFFF80u);
  AnswerWith({0x08, 0xFC, 0x01});  // the reply stops after 3 bytes; its wait runs past the wrap
  const uint32_t start = clock.TickMs();
  EXPECT_EQ(TransactError(), kByteGap);
  EXPECT_EQ(clock.TickMs() - start, 3 * (1u + 201) + 2 * 50);
}

TEST_F(EngineTest, AClosedPortFailsWithTheNoLinkTextOnceTheDeadlinesHavePassed) {
  // The port is closed, so nothing arrives, yet each mode-2 attempt still waits out both the echo
  // deadline and the reply deadline.
  link->SetActive(false);
  link->SetLineMode(2);
  const uint32_t start = clock.TickMs();
  EXPECT_EQ(TransactError(), kNoLink);
  // 2 ms pause, then per attempt a wait for the echo and one for the reply, 50 ms between.
  EXPECT_EQ(clock.TickMs() - start, 2u + 3 * (103 + 103) + 2 * 50);
  EXPECT_EQ(priority.level, 0);
}

// An open port whose device has gone (a USB device unplugged or powered off): every write fails.
class GoneDeviceSerial : public platform::MemorySerialHandle {
 public:
  using platform::MemorySerialHandle::MemorySerialHandle;
  // Every write fails and is counted, while the handle still reports itself open.
  int Write(const uint8_t*, int) override {
    ++writes;
    return -1;
  }
  int writes = 0;
};

TEST_F(EngineTest, AnOpenPortWhoseDeviceHasGoneFailsEachAttemptWithoutWaitingForAReply) {
  GoneDeviceSerial gone{clock};
  gone.Line(platform::DefaultPortPath(1));
  dl::TDL_RS goneLink(dl::LinkPlatform{gone, clock, messages, priority, ports, ui});
  goneLink.SetActive(true);
  goneLink.SetLineMode(2);
  goneLink.ReplyTimeout = 800;
  ASSERT_TRUE(gone.IsOpen());
  const uint32_t start = clock.TickMs();
  try {
    // A failed write ends the attempt at once, with no echo or reply wait. Only 2 + 2 * 50 = 102
    // ms pass over the three attempts, and the kind is kWriteFailed under the no-link text.
    goneLink.Request(252, 20);
    ADD_FAILURE() << "no error";
  } catch (const dl::LinkError& e) {
    EXPECT_EQ(e.what(), kNoLink);
    EXPECT_EQ(e.Kind(), Kind::kWriteFailed);
  }
  // The 2 ms pause and 50 ms between the three attempts; none of the echo and reply waits.
  EXPECT_EQ(clock.TickMs() - start, 2u + 2 * 50);
  EXPECT_EQ(gone.writes, 3);
  EXPECT_EQ(priority.level, 0);
  // RTS is low again even though each attempt failed at the write.
  EXPECT_FALSE(gone.Line(platform::DefaultPortPath(1)).rts);
}

// The engine writes three times for every failure, each write attemptMs + 50 after the last. With
// no reply: 103 ms per attempt, writes 153 ms apart, and 3 * 103 + 100 = 409 ms in all.
TEST_F(EngineTest, EachFailureIsTriedThreeTimes50MsApartThenReported) {
  struct Case {
    const char* name;
    Bytes reply;  // empty: no reply at all
    std::string error;
    Kind kind;
    uint32_t attemptMs;  // from a write to the failure
  } cases[] = {
      {"no reply", {}, kNoLink, Kind::kNoReply, 103},
      {"length byte 5", {0x05, 0xFC, 0x01, 0x00, 0x01}, kNoLink, Kind::kNoReply, 1},
      {"length byte 0", {0x00, 0xFC, 0x01, 0x00, 0x01, 0x02}, kNoLink, Kind::kNoReply, 1},
      {"stops inside the reply", {0x08, 0xFC, 0x01}, kByteGap, Kind::kByteGap, 1 + 201},
      {"wrong checksum", {0x06, 0xFC, 0x01, 0x00, 0x01, 0xFD}, kExchange0, Kind::kBadChecksum, 1},
      {"all-zero header", MakeFrame({0x00, 0x00, 0x00, 0x01}), kExchange4, Kind::kZeroHeader, 1},
      {"busy", MakeFrame({0xFC, 0x01, 0x00, 0xFF}), kBusy, Kind::kBusy, 1},
  };
  for (const auto& c : cases) {
    writeTicks.clear();
    if (c.reply.empty()) {
      reply = nullptr;
    } else {
      AnswerWith(c.reply);
    }
    const uint32_t start = clock.TickMs();
    EXPECT_EQ(TransactError(), c.error) << c.name;
    EXPECT_EQ(kind, c.kind) << c.name;
    ASSERT_EQ(writeTicks.size(), 3u) << c.name;
    EXPECT_EQ(writeTicks[1] - writeTicks[0], c.attemptMs + 50) << c.name;
    EXPECT_EQ(writeTicks[2] - writeTicks[1], c.attemptMs + 50) << c.name;
    EXPECT_EQ(clock.TickMs() - start, 3 * c.attemptMs + 2 * 50) << c.name;
    // Every retry resends the same identify bytes.
    for (const Bytes& w : LineOf(1).writes) EXPECT_EQ(w, kIdentify) << c.name;
    LineOf(1).writes.clear();
  }
}

// A request given a timing of its own waits and tries as that says; the next one, given none,
// waits the link's default again: no request inherits the reply time of an earlier one.
TEST_F(EngineTest, ARequestWaitsAndTriesAsItsOwnTimingSays) {
  struct Case {
    const char* name;
    std::optional<dl::RequestTiming> timing;  // none: the link's default
    uint32_t elapsedMs;                       // until the failure, with no reply at all
    size_t writes;
  } cases[] = {
      {"800 ms", dl::RequestTiming{800}, 3 * 803 + 2 * 50, 3},
      {"none after 800 ms", std::nullopt, 3 * 103 + 2 * 50, 3},
      {"500 ms, one attempt", dl::RequestTiming{500, 1}, 503, 1},
      {"none after one attempt", std::nullopt, 3 * 103 + 2 * 50, 3},
  };
  // 800 ms gives 800 + 2 + 1 = 803 per attempt. {500, 1} allows a single attempt: 503 ms, with no
  // 50 ms pause.
  for (const Case& c : cases) {
    writeTicks.clear();
    const uint32_t start = clock.TickMs();
    link->BeginRequest(252, 1);
    EXPECT_THROW(c.timing ? link->Transact(*c.timing) : link->Transact(), dl::LinkError) << c.name;
    EXPECT_EQ(clock.TickMs() - start, c.elapsedMs) << c.name;
    EXPECT_EQ(writeTicks.size(), c.writes) << c.name;
    // A per-request timing never overwrites the default, so each following nullopt case waits 103
    // ms again.
    EXPECT_EQ(link->ReplyTimeout, 100) << c.name;
  }
}

TEST_F(EngineTest, ShortHeaderChecksOnlyTheAddressByte) {
  // With the short header a request is length, address, command and check byte: {4, 252, 1, 255},
  // which sums to 512.
  link->ShortHeader = true;
  AnswerWith(MakeFrame({0x00, 0x01}));
  // Address 0 in a short-header reply is a zero header, reported with code 2 rather than 4.
  EXPECT_EQ(TransactError(), kExchange2);
  EXPECT_EQ(kind, Kind::kZeroHeader);
  EXPECT_EQ(LineOf(1).writes.back(), (Bytes{0x04, 0xFC, 0x01, 0xFF}));
  AnswerWith(MakeFrame({0xFC, 0x01, 0x33}));
  link->Request(252, 1);
  // Data starts after the length byte and two header bytes; with the full header it starts at 5.
  EXPECT_EQ(link->ReadPos, 3);
  EXPECT_EQ(link->GetByte(), 0x33);
}

TEST_F(EngineTest, ASecondAttemptThatSucceedsEndsTheTransaction) {
  int count = 0;
  // Only the second write is answered, 1 ms after it. count ending at 2 shows that no third
  // attempt went out.
  reply = [&](const Bytes&, uint32_t tick) {
    if (++count == 2)
      LineOf(1).Deliver(MakeFrame({0xFC, 0x01, 0x00, 0x01, 0x07, 0x34, 0x12}), tick + 1);
  };
  link->Request(252, 1);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(link->ReadPos, 5);
  EXPECT_EQ(link->GetByte(), 0x07);
  // Words are read low byte first: 0x34, 0x12 gives 0x1234.
  EXPECT_EQ(link->GetWord(), 0x1234);
}

TEST_F(EngineTest, EchoLineReadsTheEchoWithRtsRaisedThenTheReply) {
  link->SetLineMode(2);
  echo = true;
  AnswerWith(MakeFrame({0xFC, 0x01, 0x00, 0x01, 0x07}), 5);
  LineOf(1).events.clear();
  const uint32_t start = clock.TickMs();
  link->Request(252, 1);
  EXPECT_EQ(link->GetByte(), 0x07);
  // RTS goes up before both purges and comes down only after the 6-byte write.
  EXPECT_EQ(LineOf(1).events,
            (std::vector<std::string>{"rts 1", "purge-in", "purge-out", "write 6", "rts 0"}));
  EXPECT_EQ(writeTicks.at(0) - start, 2u);  // the pause before the first attempt
  EXPECT_EQ(priority.raised, 1);
  EXPECT_EQ(priority.restored, 1);
}

// RTS and the raised priority stay on from before the purge until the echo has been read, and go
// back before the reply is awaited.
TEST_F(EngineTest, EchoLineHoldsRtsAndPriorityExactlyWhileTheEchoIsRead) {
  // Priority calls are logged into the line's own event list, so their order against the RTS
  // events shows.
  struct LoggingPriority : platform::Priority {
    platform::MemoryLine* line = nullptr;
    int level = 0;
    void Raise() override { line->events.push_back("raise"), level = 1; }
    void Restore() override { line->events.push_back("restore"), level = 0; }
  } logged;
  logged.line = &LineOf(1);
  struct Sample {
    uint32_t tick;
    bool rts;
    int level;
  };
  struct Recorder : platform::MessageLoop {
    std::function<void()> sample;
    // Each message handling during a wait records the tick, RTS and priority level at that moment.
    void ProcessMessages() override { sample(); }
  } recorder;
  std::vector<Sample> samples;
  recorder.sample = [&] { samples.push_back({clock.TickMs(), LineOf(1).rts, logged.level}); };

  // The fixture's link lets go of port 1, so echoLink, on the same serial handle, can open it.
  link->SetActive(false);
  dl::TDL_RS echoLink(dl::LinkPlatform{serial, clock, recorder, logged, ports, ui});
  echoLink.SetActive(true);
  echoLink.SetBaudRate(19200);
  echoLink.SetLineMode(2);
  echoLink.ReplyTimeout = 100;
  reply = [this](const Bytes& bytes, uint32_t tick) {
    LineOf(1).Deliver(bytes, tick + 5);  // the echo comes 5 ms late
    LineOf(1).Deliver(MakeFrame({0xFC, 0x01, 0x00, 0x01}), tick + 20);
  };
  LineOf(1).events.clear();
  echoLink.Request(252, 1);
  EXPECT_EQ(LineOf(1).events, (std::vector<std::string>{"rts 1", "raise", "purge-in", "purge-out",
                                                        "write 6", "rts 0", "restore"}));
  const uint32_t written = writeTicks.at(0);
  ASSERT_FALSE(samples.empty());
  for (const Sample& s : samples) {
    // The echo lands at written + 5, and a sample in that millisecond may fall on either side of
    // the echo read. RTS decides its phase, and the priority level must match it.
    const bool echoPhase = s.tick < written + 5 || (s.tick == written + 5 && s.rts);
    EXPECT_EQ(s.rts, echoPhase) << "tick " << s.tick - written;
    EXPECT_EQ(s.level, echoPhase ? 1 : 0) << "tick " << s.tick - written;
  }
  // Messages are handled up to the reply's arrival at written + 20, and not after it.
  EXPECT_EQ(samples.back().tick, written + 20);
}

TEST_F(EngineTest, EchoLineWithoutEchoTakesTheReplyForTheEchoAndWaitsTwice) {
  link->SetLineMode(2);
  AnswerWith(MakeFrame({0xFC, 0x01, 0x00, 0x01}), 1);
  link->BeginRequest(252, 1);
  uint32_t start = clock.TickMs();
  try {
    // A single attempt. Here the pause before the write is 20 ms, not the 2 ms seen under Request.
    link->TransactOnce();
    FAIL() << "no error";
  } catch (const dl::LinkError& e) {
    EXPECT_EQ(e.what(), kNoLink);
  }
  // 20 ms pause, the reply read as the echo at 1 ms, then one full first-byte wait.
  EXPECT_EQ(clock.TickMs() - start, 20u + 1 + 103);

  reply = nullptr;  // neither echo nor reply: two full waits
  start = clock.TickMs();
  EXPECT_THROW(link->TransactOnce(), dl::LinkError);
  EXPECT_EQ(clock.TickMs() - start, 20u + 103 + 103);
  EXPECT_EQ(priority.level, 0);
  EXPECT_FALSE(LineOf(1).rts);
}

TEST_F(EngineTest, NoEchoLinesDoNotTouchRtsOrPriority) {
  // Modes 0 and 1 never touch RTS or priority. Mode 0 writes at once, and mode 1 writes after a 2
  // ms pause.
  for (uint8_t mode : {0, 1}) {
    link->SetLineMode(mode);
    AnswerWith(MakeFrame({0xFC, 0x01, 0x00, 0x01}));
    LineOf(1).events.clear();
    writeTicks.clear();
    const uint32_t start = clock.TickMs();
    link->Request(252, 1);
    EXPECT_EQ(LineOf(1).events, (std::vector<std::string>{"purge-in", "purge-out", "write 6"}));
    EXPECT_EQ(writeTicks.at(0) - start, mode == 0 ? 0u : 2u);
  }
  EXPECT_EQ(priority.raised, 0);
}

// Filling to WritePos 255 and adding the check byte gives 256 bytes, too many for one length byte,
// so the length goes out as 0.
TEST_F(EngineTest, ARequestWithLengthByteZeroIsWrittenAs256Bytes) {
  AnswerWith(MakeFrame({0xFC, 0x01, 0x00, 0x0A}));
  link->BeginRequest(252, 10);
  while (link->WritePos < 255) link->PutByte(0x5A);
  link->Transact();
  ASSERT_EQ(LineOf(1).writes.size(), 1u);
  EXPECT_EQ(LineOf(1).writes[0].size(), 256u);
  EXPECT_EQ(LineOf(1).writes[0][0], 0x00);
}

TEST_F(EngineTest, SetLineModeTakesOnlyKnownModes) {
  struct Case {
    uint8_t in, out;
  } cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 0}, {255, 0}};
  // Modes 3 and above fall back to 0.
  for (const auto& c : cases) {
    link->SetLineMode(c.in);
    EXPECT_EQ(link->LineMode, c.out) << int(c.in);
  }
}

TEST_F(EngineTest, QueryDeviceAsksFirstOnBusLines) {
  AnswerWith(MakeFrame({0x21, 0x01, 0x00, 0x00}));
  // In mode 0 the query goes to address 0 without asking, and the result is the reply's first
  // header byte, here 0x21.
  EXPECT_EQ(link->QueryDevice(), 0x21);
  EXPECT_EQ(LineOf(1).writes.back(), (Bytes{0x06, 0x00, 0x00, 0x00, 0x00, 0xFA}));
  EXPECT_TRUE(ui.shown.empty());

  for (uint8_t mode : {1, 2}) {
    link->SetLineMode(mode);
    echo = mode == 2;
    const size_t writes = LineOf(1).writes.size();
    // On modes 1 and 2 the user is asked first, and No returns -1 before anything is written.
    ui.confirmations = {platform::kAnswerNo};
    EXPECT_EQ(link->QueryDevice(), -1);
    EXPECT_EQ(LineOf(1).writes.size(), writes);
    EXPECT_EQ(ui.shown.back(),
              "confirm: ТОЛЬКО ОДНО устройство, подключенное к СОМ-порту, должно быть включено. "
              "Это действительно так?");
    ui.confirmations = {platform::kAnswerYes};
    EXPECT_EQ(link->QueryDevice(), 0x21);
  }
  link->ShortHeader = true;
  link->SetLineMode(0);
  echo = false;
  AnswerWith(MakeFrame({0x22, 0x00}));
  EXPECT_EQ(link->QueryDevice(), 0x22);
  // Short-header query: {4, 0, 0, 252}, which sums to 256.
  EXPECT_EQ(LineOf(1).writes.back(), (Bytes{0x04, 0x00, 0x00, 0xFC}));

  link->SetActive(false);
  EXPECT_EQ(link->QueryDevice(), -1);
}

TEST_F(EngineTest, GetStringReadsAZeroTerminatedCp1251Text) {
  AnswerWith(MakeFrame({0xFC, 0x01, 0x00, 0x01, 0x41, 0x42, 0x00, 0x43, 0xCF, 0x00}));
  link->Request(252, 1);
  std::string text;
  // Reads up to the zero byte, consumes it and converts CP1251 to UTF-8. 0x41 0x42 0x00 gives "AB"
  // and leaves 0x43 next, and 0xCF becomes "П".
  link->GetString(text);
  EXPECT_EQ(text, "AB");
  EXPECT_EQ(link->GetByte(), 0x43);
  link->GetString(text);
  EXPECT_EQ(text, "П");
}

TEST_F(EngineTest, ATransactionStartedInsideARunningOneIsRefused) {
  struct Reentering : platform::MessageLoop {
    std::function<void()> action;
    void ProcessMessages() override {
      // std::exchange clears action before calling it, so the nested request is tried once and its
      // own waits do not recurse.
      if (action) std::exchange(action, nullptr)();
    }
  } loop;
  dl::TDL_RS second(dl::LinkPlatform{serial, clock, loop, priority, ports, ui});
  second.SetActive(true);
  bool refused = false;
  loop.action = [&] {
    try {
      // The same link started from inside its own wait throws std::logic_error, not a LinkError.
      second.Request(252, 1);
    } catch (const std::logic_error&) {
      refused = true;
    }
  };
  AnswerWith(MakeFrame({0xFC, 0x01, 0x00, 0x01}), 3);
  second.Request(252, 1);
  EXPECT_TRUE(refused);
}

TEST_F(EngineTest, ARequestBegunInsideARunningOneIsRefusedAndTheRetriesResendTheOuterBytes) {
  struct Reentering : platform::MessageLoop {
    std::function<void()> action;
    void ProcessMessages() override {
      // Here the action stays set and runs at every message handling of every attempt.
      if (action) action();
    }
  } loop;
  dl::TDL_RS outer(dl::LinkPlatform{serial, clock, loop, priority, ports, ui});
  outer.SetActive(true);
  outer.SetBaudRate(19200);
  outer.ReplyTimeout = 100;
  int refusals = 0;
  int queryRefusals = 0;
  loop.action = [&] {
    try {
      outer.BeginRequest(252, 5);
      outer.PutWord(0x0707);
    } catch (const std::logic_error&) {
      ++refusals;
    }
    try {
      outer.QueryDevice();
    } catch (const std::logic_error&) {
      ++queryRefusals;
    }
  };
  // Nobody answers: every wait handles messages, and all three attempts go out.
  outer.BeginRequest(252, 1);
  outer.PutByte(0x42);
  EXPECT_THROW(outer.Transact(), dl::LinkError);

  // Command 1 with data 0x42: 7 + 252 + 1 + 0 + 1 + 66 = 327, and 327 + 185 (0xB9) = 512. All
  // three writes carry these bytes, so the refused BeginRequest and PutWord left the outer request
  // untouched.
  const Bytes outerFrame{0x07, 0xFC, 0x01, 0x00, 0x01, 0x42, 0xB9};
  const auto& writes = LineOf(1).writes;
  ASSERT_EQ(writes.size(), 3u);
  for (const Bytes& w : writes) EXPECT_EQ(w, outerFrame);
  EXPECT_GT(refusals, 0);
  // QueryDevice is refused exactly as often as BeginRequest, once each per message handling.
  EXPECT_EQ(queryRefusals, refusals);

  // Outside a transaction the same calls are taken again.
  loop.action = nullptr;
  EXPECT_NO_THROW(outer.BeginRequest(252, 5));
}

TEST_F(EngineTest, ConstructorAddsThePortMenuEntryUnderAGivenParent) {
  platform::PlainMenuItem parent;
  // Given a parent, the constructor adds an RS232 submenu with one entry, help context 10000 and
  // no shortcut. The defaults are a reply timeout of 1000 ms, a byte timeout of 200 ms and line
  // mode 0.
  dl::TDL_RS withMenu(dl::LinkPlatform{serial, clock, messages, priority, ports, ui}, &parent);
  ASSERT_EQ(parent.children.size(), 1u);
  EXPECT_EQ(parent.children[0]->Caption(), "RS232");
  ASSERT_EQ(parent.children[0]->children.size(), 1u);
  const auto& entry = *parent.children[0]->children[0];
  EXPECT_EQ(entry.Caption(), "Номер СОМ-порта");
  EXPECT_EQ(entry.helpContext, 10000);
  EXPECT_EQ(entry.shortcut, "");
  EXPECT_EQ(withMenu.ReplyTimeout, 1000);
  EXPECT_EQ(withMenu.ByteTimeout, 200);
  EXPECT_EQ(withMenu.LineMode, 0);
}

}  // namespace

// The receive path's work per burst: the bytes that have arrived are taken in one read, window
// messages are handled at most once per millisecond tick, and the deadlines stay those of a wait
// per byte.

#include <gtest/gtest.h>

#include "link_error.h"
#include "link_fixture.h"

namespace {

// Passes every call to the in-memory port and notes the reads that brought bytes.
class CountingSerial : public platform::SerialHandle {
 public:
  explicit CountingSerial(platform::SerialHandle& inner) : inner_(inner) {}
  bool Probe(const std::string& path) override { return inner_.Probe(path); }
  bool Open(const std::string& path) override { return inner_.Open(path); }
  void Close() override { inner_.Close(); }
  bool IsOpen() const override { return inner_.IsOpen(); }
  bool SetQueueSizes(uint32_t rx, uint32_t tx) override { return inner_.SetQueueSizes(rx, tx); }
  bool GetLineSettings(platform::LineSettings& out) override { return inner_.GetLineSettings(out); }
  bool SetLineSettings(const platform::LineSettings& s) override {
    return inner_.SetLineSettings(s);
  }
  bool SetReadReturnsAtOnce() override { return inner_.SetReadReturnsAtOnce(); }
  bool SetDtr(bool raised) override { return inner_.SetDtr(raised); }
  bool SetRts(bool raised) override { return inner_.SetRts(raised); }
  bool PurgeInput() override { return inner_.PurgeInput(); }
  bool PurgeOutput() override { return inner_.PurgeOutput(); }
  int Read(uint8_t* buffer, int max) override {
    const int n = inner_.Read(buffer, max);
    if (n > 0) reads.push_back(n);
    return n;
  }
  int Write(const uint8_t* data, int count) override { return inner_.Write(data, count); }
  bool WaitReadable(uint32_t timeoutMs) override { return inner_.WaitReadable(timeoutMs); }

  std::vector<int> reads;  // the byte count of every read that brought some

 private:
  platform::SerialHandle& inner_;
};

// Notes the tick of every look at the window.
struct TickLog : platform::MessageLoop {
  explicit TickLog(platform::Clock& c) : clock(c) {}
  void ProcessMessages() override { ticks.push_back(clock.TickMs()); }
  platform::Clock& clock;
  std::vector<uint32_t> ticks;
};

class ReceiveTest : public LinkFixture {
 protected:
  void SetUp() override {
    MakeLink({1});
    link.reset();  // the link under test is the one on the counting port
    counted = std::make_unique<dl::TDL_RS>(
        dl::LinkPlatform{counting, clock, messages, priority, ports, ui});
    counted->SetActive(true);
    counted->SetBaudRate(19200);
    counted->ReplyTimeout = 100;
  }

  // A valid frame of `total` bytes.
  static Bytes FrameOf(int total) {
    Bytes body{0xFC, 0x01, 0x00, 0x0A};
    while (static_cast<int>(body.size()) + 2 < total)
      body.push_back(static_cast<uint8_t>(body.size()));
    return MakeFrame(body);
  }

  CountingSerial counting{serial};
  TickLog messages{clock};
  std::unique_ptr<dl::TDL_RS> counted;
};

// The echo of a 128-byte chunk request is 135 bytes: all there at once, it takes two reads (the
// length byte, then the rest) and one look at the window.
TEST_F(ReceiveTest, AFrameThatHasArrivedWholeIsReadInTwoReadsAndOneLookAtTheWindow) {
  const Bytes frame = FrameOf(135);
  ASSERT_EQ(frame.size(), 135u);
  LineOf(1).Deliver(frame, clock.TickMs());
  counted->ReceiveFrame();
  EXPECT_EQ(counting.reads, (std::vector<int>{1, 134}));
  EXPECT_EQ(messages.ticks.size(), 1u);
  EXPECT_EQ(Bytes(counted->RxBuffer(), counted->RxBuffer() + 135), frame);
}

// A read never takes the bytes of the next frame: the reply behind the echo stays for the next
// ReceiveFrame.
TEST_F(ReceiveTest, ReadsStopAtTheFramesEnd) {
  const Bytes first = FrameOf(8);
  const Bytes second = FrameOf(12);
  Bytes both = first;
  both.insert(both.end(), second.begin(), second.end());
  LineOf(1).Deliver(both, clock.TickMs());
  counted->ReceiveFrame();
  EXPECT_EQ(Bytes(counted->RxBuffer(), counted->RxBuffer() + 8), first);
  counted->ReceiveFrame();
  EXPECT_EQ(Bytes(counted->RxBuffer(), counted->RxBuffer() + 12), second);
  EXPECT_EQ(counting.reads, (std::vector<int>{1, 7, 1, 11}));
}

// Bytes that come in bursts: each burst in one read, the window looked at once per tick.
TEST_F(ReceiveTest, BurstsAreReadWholeAndTheWindowIsLookedAtOncePerTick) {
  const Bytes frame = FrameOf(40);
  const uint32_t t0 = clock.TickMs();
  LineOf(1).Deliver(Bytes(frame.begin(), frame.begin() + 10), t0 + 3);
  LineOf(1).Deliver(Bytes(frame.begin() + 10, frame.begin() + 25), t0 + 5);
  LineOf(1).Deliver(Bytes(frame.begin() + 25, frame.end()), t0 + 9);
  counted->ReceiveFrame();
  EXPECT_EQ(counting.reads, (std::vector<int>{1, 9, 15, 15}));
  EXPECT_EQ(clock.TickMs(), t0 + 9);
  // Once a millisecond while waiting, never twice in one.
  EXPECT_EQ(messages.ticks, (std::vector<uint32_t>{t0, t0 + 1, t0 + 2, t0 + 3, t0 + 4, t0 + 5,
                                                   t0 + 6, t0 + 7, t0 + 8, t0 + 9}));
  EXPECT_EQ(Bytes(counted->RxBuffer(), counted->RxBuffer() + 40), frame);
}

// After a burst the next byte has ByteTimeout from the burst's tick, as after a single byte. The
// read comes before the look at the clock, so a byte readable in the first millisecond past the
// deadline is still taken; one a millisecond later is not, and the wait ends at that first
// millisecond.
TEST_F(ReceiveTest, TheByteAfterABurstHasByteTimeoutFromTheBurst) {
  const Bytes frame = FrameOf(20);
  uint32_t t0 = clock.TickMs();
  LineOf(1).Deliver(Bytes(frame.begin(), frame.begin() + 12), t0 + 2);
  LineOf(1).Deliver(Bytes(frame.begin() + 12, frame.end()), t0 + 2 + 201);
  EXPECT_NO_THROW(counted->ReceiveFrame());
  EXPECT_EQ(clock.TickMs(), t0 + 203);
  EXPECT_EQ(counting.reads, (std::vector<int>{1, 11, 8}));

  t0 = clock.TickMs();
  LineOf(1).Deliver(Bytes(frame.begin(), frame.begin() + 12), t0 + 2);
  LineOf(1).Deliver(Bytes(frame.begin() + 12, frame.end()), t0 + 2 + 202);
  try {
    counted->ReceiveFrame();
    ADD_FAILURE() << "no error";
  } catch (const dl::LinkError& e) {
    EXPECT_EQ(e.what(), kByteGap);
  }
  EXPECT_EQ(clock.TickMs(), t0 + 2 + 201);
}

}  // namespace

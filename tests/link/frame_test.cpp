/*
 * Tests how the link base class builds request frames in its transmit buffer, with a length byte
 * first and a checksum last. It also covers the little-endian put and get helpers, the 256-byte
 * frame limit, reply checking, and the base device's menu and default settings. The request tests
 * go through the fixture's link. The rest use a bare base interface built with two null arguments.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "link_error.h"
#include "link_fixture.h"

namespace {

// Copies the frame out using its own length byte, where 0 stands for 256, so the result holds
// exactly the length byte, the body and the checksum.
Bytes Tx(const dl::TDLBaseInterface& f) {
  const int n = f.TxBuffer()[0] == 0 ? 256 : f.TxBuffer()[0];
  return Bytes(f.TxBuffer(), f.TxBuffer() + n);
}

class FrameTest : public LinkFixture {
 protected:
  void SetUp() override { MakeLink({1}); }
};

struct RequestCase {
  const char* name;
  uint8_t address, command;
  bool shortHeader;
  Bytes expected;
};

// The checksum makes all bytes sum to 0 modulo 256. With the long header, 6+252+1+0+1 is 260,
// leaving 4, so the checksum is 252 (0xFC). The short header drops the word: 4+252+1 is 257, so
// the checksum is 255.
TEST_F(FrameTest, RequestsMatchTheKnownVectors) {
  const RequestCase cases[] = {
      {"identify", 252, 1, false, {0x06, 0xFC, 0x01, 0x00, 0x01, 0xFC}},
      {"identify short header", 252, 1, true, {0x04, 0xFC, 0x01, 0xFF}},
  };
  for (const auto& c : cases) {
    link->ShortHeader = c.shortHeader;
    link->BeginRequest(c.address, c.command);
    link->EndFrame();
    EXPECT_EQ(Tx(*link), c.expected) << c.name;
    // After EndFrame, WritePos points at the checksum, one below the frame size.
    EXPECT_EQ(link->WritePos, static_cast<int>(c.expected.size()) - 1) << c.name;
  }
}

TEST_F(FrameTest, BaseFrameOperationsBuildTheIdentifyRequest) {
  dl::TDLBaseInterface frame(nullptr, nullptr);
  frame.BeginFrame();
  frame.PutByte(252);
  frame.PutWord(1);
  frame.PutByte(1);
  frame.EndFrame();
  EXPECT_EQ(Tx(frame), (Bytes{0x06, 0xFC, 0x01, 0x00, 0x01, 0xFC}));
  EXPECT_EQ(frame.WritePos, 5);
}

TEST_F(FrameTest, ValuesAreAppendedLittleEndian) {
  struct Case {
    const char* name;
    void (*put)(dl::TDLBaseInterface&);
    Bytes data;
  } cases[] = {
      {"word 258", [](dl::TDLBaseInterface& f) { f.PutWord(258); }, {0x02, 0x01}},
      {"dword 258", [](dl::TDLBaseInterface& f) { f.PutDWord(258); }, {0x02, 0x01, 0x00, 0x00}},
      {"single 1.0", [](dl::TDLBaseInterface& f) { f.PutSingle(1.0f); }, {0x00, 0x00, 0x80, 0x3F}},
  };
  for (const auto& c : cases) {
    dl::TDLBaseInterface frame(nullptr, nullptr);
    frame.BeginFrame();
    c.put(frame);
    EXPECT_EQ(Bytes(frame.TxBuffer() + 1, frame.TxBuffer() + frame.WritePos), c.data) << c.name;
  }
}

// A length byte, 254 data bytes and the checksum fill 256 bytes, which a one-byte length can only
// state as 0.
TEST_F(FrameTest, A256ByteRequestHasLengthByteZeroAndALongerOneIsRefused) {
  dl::TDLBaseInterface frame(nullptr, nullptr);
  frame.BeginFrame();
  for (int i = 1; i <= 254; ++i) frame.PutByte(static_cast<uint8_t>(i));
  frame.EndFrame();
  EXPECT_EQ(frame.WritePos, 255);
  EXPECT_EQ(frame.TxBuffer()[0], 0x00);
  unsigned sum = 0;
  for (int i = 0; i < 256; ++i) sum += frame.TxBuffer()[i];
  EXPECT_EQ(sum % 256, 0u);

  frame.PutByte(0xAA);  // lands on index 255: the frame would need 257 bytes
  EXPECT_THROW(frame.EndFrame(), std::logic_error);
  EXPECT_THROW(frame.PutByte(0xBB), std::logic_error);
}

// Flipping one bit in any byte from index 1 on must break the sum. Each flip is undone before the
// next byte is tried.
TEST_F(FrameTest, ReplyValidFailsWhenAnyByteAfterTheLengthChanges) {
  dl::TDLBaseInterface frame(nullptr, nullptr);
  const Bytes reply{0x06, 0xFC, 0x01, 0x00, 0x01, 0xFC};
  std::copy(reply.begin(), reply.end(), frame.RxBuffer());
  EXPECT_TRUE(frame.ReplyValid());
  for (size_t i = 1; i < reply.size(); ++i) {
    frame.RxBuffer()[i] ^= 0x10;
    EXPECT_FALSE(frame.ReplyValid()) << "byte " << i;
    frame.RxBuffer()[i] ^= 0x10;
  }
}

// This 13-byte reply has data at indices 5 to 11 and its checksum at 12. A read that would reach
// index 12 throws and leaves ReadPos unchanged, so after the failed dword at 9 the word at 9 and
// 10 still reads 0x8000.
TEST_F(FrameTest, ReadersTakeLittleEndianValuesFromReadPosAndStopAtTheReplyEnd) {
  dl::TDLBaseInterface frame(nullptr, nullptr);
  const Bytes reply = MakeFrame({0xFC, 0x01, 0x00, 0x05, 0x11, 0x34, 0x12, 0x00, 0x00, 0x80, 0x3F});
  std::copy(reply.begin(), reply.end(), frame.RxBuffer());
  frame.ReadPos = 5;
  EXPECT_EQ(frame.GetByte(), 0x11);
  EXPECT_EQ(frame.GetWord(), 0x1234);
  EXPECT_EQ(frame.GetSingle(), 1.0f);
  EXPECT_EQ(frame.ReadPos, 12);
  EXPECT_THROW(frame.GetByte(), dl::ShortReplyError);  // index 12 is the checksum, not data
  EXPECT_EQ(frame.ReadPos, 12);
  frame.ReadPos = 9;
  EXPECT_THROW(frame.GetDWord(), dl::ShortReplyError);
  EXPECT_EQ(frame.ReadPos, 9);
  EXPECT_EQ(frame.GetWord(), 0x8000);
}

TEST_F(FrameTest, BaseGetStringIsEmptyAndMovesNothing) {
  dl::TDLBaseInterface frame(nullptr, nullptr);
  frame.ReadPos = 5;
  std::string text = "x";
  frame.GetString(text);
  EXPECT_EQ(text, "");
  EXPECT_EQ(frame.ReadPos, 5);
}

// A device with no parent menus adds nothing and returns null. Only ShowInMenu1 is set, so the
// caption item goes under the first parent only, and AddMenuItem hangs commands beneath it.
TEST(DeviceMenu, EntriesGoUnderTheGivenParentsOnly) {
  platform::PlainMenuItem parent1, parent2;
  dl::TDLBaseDevice none(nullptr, nullptr);
  EXPECT_EQ(none.AddMenuItem("x", "(None)", 1, nullptr), nullptr);

  dl::TDLBaseDevice device(&parent1, &parent2);
  device.Caption = "Dev";
  device.ShowInMenu1 = true;
  device.CreateMenuItems();
  ASSERT_EQ(parent1.children.size(), 1u);
  EXPECT_TRUE(parent2.children.empty());  // its flag is not set
  EXPECT_EQ(parent1.children[0]->Caption(), "Dev");
  bool clicked = false;
  auto* item = device.AddMenuItem("Cmd", "Ctrl+P", 42, [&] { clicked = true; });
  ASSERT_NE(item, nullptr);
  auto& cmd = *parent1.children[0]->children.at(0);
  EXPECT_EQ(cmd.Caption(), "Cmd");
  EXPECT_EQ(cmd.shortcut, "Ctrl+P");
  EXPECT_EQ(cmd.helpContext, 42);
  cmd.onClick();
  EXPECT_TRUE(clicked);
}

TEST(DeviceDefaults, ConstructionValues) {
  dl::TDLBaseDevice device(nullptr, nullptr);
  EXPECT_FALSE(device.Enabled);
  EXPECT_EQ(device.ClockHz, 7372800u);
  EXPECT_EQ(device.McuType, 663);
  EXPECT_EQ(device.McuVariant, 3);
  device.Enable();
  EXPECT_TRUE(device.Enabled);
  device.Disable();
  EXPECT_FALSE(device.Enabled);
}

}  // namespace

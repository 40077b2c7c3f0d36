// The kinds of link failure: the text each one shows the user, byte for byte, and its name.

#include "link_error.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "DL_BI.h"

namespace {

using Kind = dl::LinkErrorKind;

// The detail shows in parentheses for the zero-header and short-reply kinds. The bad-checksum text
// always shows 0, whatever detail it is given. No-reply and write-failed share one text but keep
// their own kinds and names.
TEST(LinkErrorTest, EachKindMakesItsTextAndKeepsItsKind) {
  struct Case {
    Kind kind;
    int detail;
    std::string text;
    std::string name;
  } cases[] = {
      {Kind::kNoReply, 0, "RS232. Нет связи. Проверьте правильность соединения PC и устройства.",
       "noReply"},
      {Kind::kByteGap, 0, "RS232. Ошибка задержки приема внутри блока.", "byteGap"},
      {Kind::kBadChecksum, 0, "RS232. Ошибка обмена.(0)", "badChecksum"},
      {Kind::kBadChecksum, 7, "RS232. Ошибка обмена.(0)", "badChecksum"},
      {Kind::kZeroHeader, 4, "RS232. Ошибка обмена.(4)", "zeroHeader"},
      {Kind::kZeroHeader, 2, "RS232. Ошибка обмена.(2)", "zeroHeader"},
      {Kind::kBusy, 0, "Устройство занято. Возможно, оно находится в режиме местного управления.",
       "busy"},
      {Kind::kWriteFailed, 0,
       "RS232. Нет связи. Проверьте правильность соединения PC и устройства.", "writeFailed"},
      {Kind::kShortReply, 12, "RS232. Ошибка обмена.(12)", "shortReply"},
  };
  for (const Case& c : cases) {
    // Labels every failure in the loop with the case's name and detail.
    SCOPED_TRACE(c.name + " " + std::to_string(c.detail));
    const dl::LinkError error(c.kind, c.detail);
    EXPECT_EQ(error.what(), c.text);
    EXPECT_EQ(error.Kind(), c.kind);
    EXPECT_EQ(dl::LinkErrorName(c.kind), c.name);
  }
}

// Index 5 of this reply is its checksum, so a byte read at ReadPos 5 throws a ShortReplyError
// whose text carries that position.
TEST(LinkErrorTest, AReadPastTheReplysDataIsAShortReplyNamingTheReadPosition) {
  dl::TDLBaseInterface frame(nullptr, nullptr);
  const uint8_t reply[] = {0x06, 0xFC, 0x01, 0x00, 0x01, 0x02};  // no data before the checksum
  std::copy(std::begin(reply), std::end(reply), frame.RxBuffer());
  frame.ReadPos = 5;
  try {
    frame.GetByte();
    ADD_FAILURE() << "no error";
  } catch (const dl::ShortReplyError& e) {
    EXPECT_EQ(e.Kind(), Kind::kShortReply);
    EXPECT_EQ(e.what(), std::string("RS232. Ошибка обмена.(5)"));
  }
}

}  // namespace

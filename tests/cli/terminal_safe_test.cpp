// Texts from outside the program printed on a terminal: control characters, format characters and
// bytes that are not UTF-8 escaped, everything else kept.

#include <gtest/gtest.h>

#include <QString>

#include "text_escape.h"

namespace {

struct SafeCase {
  const char* name;
  std::string raw;
  std::string printed;
};

class TerminalSafeText : public ::testing::TestWithParam<SafeCase> {};

TEST_P(TerminalSafeText, EscapesWhatCouldCommandTheTerminal) {
  EXPECT_EQ(platform::TerminalSafe(GetParam().raw), GetParam().printed);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TerminalSafeText,
    ::testing::Values(SafeCase{"Plain", "Microchip Technology Inc.", "Microchip Technology Inc."},
                      SafeCase{"CyrillicKept", "Устройство №1", "Устройство №1"},
                      SafeCase{"Empty", "", ""},
                      SafeCase{"ClearScreen", "PIC\x1b[2J\x1b[H32", "PIC\\x1B[2J\\x1B[H32"},
                      SafeCase{"LineBreaksAndTab", "a\nb\rc\td", "a\\x0Ab\\x0Dc\\x09d"},
                      SafeCase{"NulAndDel", std::string("a\0b\x7f", 4), "a\\x00b\\x7F"},
                      SafeCase{"C1Control",
                               "a\xc2\x9b"
                               "31mb",
                               "a\\u009B31mb"},
                      SafeCase{"BidiOverride",
                               "abc\xe2\x80\xae"
                               "def",
                               "abc\\u202Edef"},
                      SafeCase{"LineSeparator",
                               "a\xe2\x80\xa8"
                               "b",
                               "a\\u2028b"},
                      SafeCase{"TagBeyondFFFF",
                               "a\xf3\xa0\x81\x81"
                               "1",
                               "a\\U000E00411"},
                      SafeCase{"Backslash", "a\\x41", "a\\\\x41"},
                      SafeCase{"StrayContinuation",
                               "a\x80"
                               "b",
                               "a\\x80b"},
                      SafeCase{"Latin1Byte", "caf\xe9", "caf\\xE9"},
                      SafeCase{"CutShort", "\xd0", "\\xD0"},
                      SafeCase{"Overlong", "\xc0\xaf", "\\xC0\\xAF"},
                      SafeCase{"Surrogate", "\xed\xa0\x80", "\\xED\\xA0\\x80"},
                      SafeCase{"BeyondUnicode", "\xf4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},
                      SafeCase{"FourBytesKept", "\xf0\x9f\x94\x8c", "\xf0\x9f\x94\x8c"}),
    [](const ::testing::TestParamInfo<SafeCase>& info) { return info.param.name; });

// A whole message may hold a name that TerminalSafe has escaped already: its backslashes are kept,
// its control characters still escaped.
TEST(EscapeControls, EscapesControlsAndKeepsBackslashes) {
  struct Case {
    std::string raw;
    std::string printed;
  } cases[] = {
      {"Не могу прочитать файл /tmp/a\x1b]52;c;cm0gLXJmIH4=\x07.rom",
       "Не могу прочитать файл /tmp/a\\x1B]52;c;cm0gLXJmIH4=\\x07.rom"},
      {"a\nb\x07", "a\\x0Ab\\x07"},
      {"already \\x1B escaped", "already \\x1B escaped"},
      {"caf\xe9", "caf\\xE9"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::EscapeControls(c.raw), c.printed);
  }
}

// JSON keeps a UTF-8 name exactly (its control characters are JSON's to escape) and gives one that
// is not UTF-8 as escapes, instead of U+FFFD in place of its bytes.
TEST(JsonText, KeepsUtf8AndEscapesOtherBytes) {
  struct Case {
    std::string raw;
    QString json;
  } cases[] = {
      {"/home/u/Резервные копии/a.brev", QStringLiteral("/home/u/Резервные копии/a.brev")},
      {"/tmp/a\nb", QStringLiteral("/tmp/a\nb")},
      {"/tmp/\xff\xfe/a.brev", QStringLiteral("/tmp/\\xFF\\xFE/a.brev")},
      {"/tmp/\xff\\x", QStringLiteral("/tmp/\\xFF\\\\x")},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::IsUtf8(c.raw), !c.json.contains(QStringLiteral("\\x")));
    EXPECT_EQ(platform::JsonText(c.raw), c.json);
  }
}

}  // namespace

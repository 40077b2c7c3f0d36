// Texts from outside the program shown on a terminal or in a window: control characters, format
// characters and bytes that are not UTF-8 escaped, everything else kept.

#include "safe_text.h"

#include <gtest/gtest.h>

namespace {

// One case: the name becomes the test's name and must be unique and made of letters, digits and
// underscores; raw holds the input bytes and printed holds the exact expected output.
struct SafeCase {
  const char* name;
  std::string raw;
  std::string printed;
};

// Each case from the list below runs once as its own test.
class SafeText : public ::testing::TestWithParam<SafeCase> {};

// The whole output must match, so any extra or missing escape fails the case.
TEST_P(SafeText, EscapesWhatCouldCommandTheTerminal) {
  EXPECT_EQ(platform::SafeText(GetParam().raw), GetParam().printed);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SafeText,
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

}  // namespace

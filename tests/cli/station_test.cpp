// The station's parts on their own: the sha256sum file, the totals and the verdict lines, the
// power-cycle command, and the board that shows the ports' lines, the verdicts and the totals.

#include <gtest/gtest.h>

#include "captured.h"
#include "station/power_cycle.h"
#include "station/station_board.h"
#include "station/station_firmware.h"
#include "station/station_totals.h"

namespace {

// Two different 64-digit lowercase sums: kHex is the one expected for firmware.rom, and kOther
// marks a line that has to be skipped.
const std::string kHex = "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08";
const std::string kOther = "60303ae22b998861bce3b28f33eec1be758a213c86c93c076dbe9f558c11c752";

// Only the length and the digit set are checked, with capitals accepted. A 63- or 65-character
// string fails, as does one whose first character is not a hex digit, and so does the empty
// string.
TEST(Sha256Hex, IsSixtyFourHexDigitsOfEitherCase) {
  EXPECT_TRUE(cli::IsSha256Hex(kHex));
  EXPECT_TRUE(cli::IsSha256Hex("9F86D081884C7D659A2FEAA0C55AD015A3BF4F1B2B0B822CD15D6C15B0F00A08"));
  EXPECT_FALSE(cli::IsSha256Hex(kHex.substr(1)));
  EXPECT_FALSE(cli::IsSha256Hex(kHex + "0"));
  EXPECT_FALSE(cli::IsSha256Hex("g" + kHex.substr(1)));
  EXPECT_FALSE(cli::IsSha256Hex(""));
}

// Each case holds the whole text of a sha256sum file and the sum expected for firmware.rom, or
// nullopt when no line should match.
struct SumsCase {
  const char* name;
  std::string sums;
  std::optional<std::string> found;
};

class Sha256Sums : public ::testing::TestWithParam<SumsCase> {};

// Sha256ForFile gets the file's full text and the name to look for, and returns the sum in
// lowercase.
TEST_P(Sha256Sums, GiveTheLineForTheFirmware) {
  EXPECT_EQ(cli::Sha256ForFile(GetParam().sums, "firmware.rom"), GetParam().found);
}

// A name matches after two spaces or after a space and an asterisk, and its last path component is
// compared. Capitals and CRLF are accepted. A line named "-" or a bare sum counts only when it is
// the file's single line, as "StandardInputAmongOthers" shows. A single space, a 62-digit sum and
// "firmware.rom.old" all give nullopt.
INSTANTIATE_TEST_SUITE_P(
    Cases, Sha256Sums,
    ::testing::Values(
        SumsCase{"TextMode", kHex + "  firmware.rom\n", kHex},
        SumsCase{"BinaryMode", kHex + " *firmware.rom\n", kHex},
        SumsCase{"WithAFolder", kHex + "  release/1.2/firmware.rom\n", kHex},
        SumsCase{"AmongOthers", kOther + "  other.rom\n" + kHex + "  firmware.rom\n", kHex},
        SumsCase{"CapitalsAndCrLf",
                 "9F86D081884C7D659A2FEAA0C55AD015A3BF4F1B2B0B822CD15D6C15B0F00A08  "
                 "firmware.rom\r\n",
                 kHex},
        SumsCase{"OneLineOfStandardInput", kHex + "  -\n", kHex},
        SumsCase{"OneBareSum", kHex + "\n", kHex},
        SumsCase{"OnlyOtherFiles", kHex + "  other.rom\n", std::nullopt},
        SumsCase{"AnotherFileOfASimilarName", kHex + "  firmware.rom.old\n", std::nullopt},
        SumsCase{"StandardInputAmongOthers", kHex + "  -\n" + kOther + "  other.rom\n",
                 std::nullopt},
        SumsCase{"OneSpaceOnly", kHex + " firmware.rom\n", std::nullopt},
        SumsCase{"ShortSum", kHex.substr(2) + "  firmware.rom\n", std::nullopt},
        SumsCase{"Empty", "", std::nullopt}),
    [](const ::testing::TestParamInfo<SumsCase>& info) { return info.param.name; });

// seconds holds one time per device, text is the running totals line and finalLine is the closing
// one.
struct TotalsCase {
  const char* name;
  int passed;
  int failed;
  std::vector<double> seconds;
  const char* text;
  const char* finalLine;
};

class Totals : public ::testing::TestWithParam<TotalsCase> {};

// Both lines are built from the same three fields, and the device count shown is passed plus
// failed.
TEST_P(Totals, CountTheYieldAndTheMedian) {
  cli::StationTotals totals;
  totals.passed = GetParam().passed;
  totals.failed = GetParam().failed;
  totals.seconds = GetParam().seconds;
  EXPECT_EQ(totals.Text(), GetParam().text);
  EXPECT_EQ(totals.FinalLine(), GetParam().finalLine);
}

// Yield is passed over the count with one decimal, so 2 of 3 gives 66.7 %. The median sorts the
// times: {9, 1, 3} gives 3.0, {4, 1, 2, 100} gives (2 + 4) / 2 = 3.0, and {0.5, 0.7} gives 0.6.
// 12.34 rounds to 12.3. With no devices, both yield and median print a dash.
INSTANTIATE_TEST_SUITE_P(
    Cases, Totals,
    ::testing::Values(TotalsCase{"None",
                                 0,
                                 0,
                                 {},
                                 "МК 0: годных 0, брак 0, выход —, медиана —",
                                 "Итого: МК 0, годных 0, брак 0, выход —, медиана —"},
                      TotalsCase{"OneGood",
                                 1,
                                 0,
                                 {12.34},
                                 "МК 1: годных 1, брак 0, выход 100.0 %, медиана 12.3 с",
                                 "Итого: МК 1, годных 1, брак 0, выход 100.0 %, медиана 12.3 с"},
                      TotalsCase{"OddCountTakesTheMiddleOne",
                                 2,
                                 1,
                                 {9.0, 1.0, 3.0},
                                 "МК 3: годных 2, брак 1, выход 66.7 %, медиана 3.0 с",
                                 "Итого: МК 3, годных 2, брак 1, выход 66.7 %, медиана 3.0 с"},
                      TotalsCase{"EvenCountTakesTheMeanOfTheTwoMiddleOnes",
                                 3,
                                 1,
                                 {4.0, 1.0, 2.0, 100.0},
                                 "МК 4: годных 3, брак 1, выход 75.0 %, медиана 3.0 с",
                                 "Итого: МК 4, годных 3, брак 1, выход 75.0 %, медиана 3.0 с"},
                      TotalsCase{"AllFailed",
                                 0,
                                 2,
                                 {0.5, 0.7},
                                 "МК 2: годных 0, брак 2, выход 0.0 %, медиана 0.6 с",
                                 "Итого: МК 2, годных 0, брак 2, выход 0.0 %, медиана 0.6 с"}),
    [](const ::testing::TestParamInfo<TotalsCase>& info) { return info.param.name; });

// In the initialisers, the verdict fields come in this order: whether it passed, the port, the
// serial number, the seconds, and then two texts that only a failure prints.
struct VerdictCase {
  const char* name;
  cli::DeviceVerdict verdict;
  bool colour;
  const char* line;
};

class Verdict : public ::testing::TestWithParam<VerdictCase> {};

// colour only wraps the verdict word in escape sequences; the rest of the line is the same in both
// modes.
TEST_P(Verdict, SaysTheDeviceThePortTheSerialTheTimeAndWhy) {
  EXPECT_EQ(cli::VerdictLine(GetParam().verdict, GetParam().colour), GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Verdict,
    ::testing::Values(
        VerdictCase{"Pass",
                    {true, "/dev/ttyACM0", "SIM0001", 12.34, "ignored", "ignored"},
                    false,
                    "ГОДЕН  /dev/ttyACM0  SIM0001  12.3 с"},
        VerdictCase{"FailWithReasonAndState",
                    {false, "COM3", "A1", 0.86, "Сбой при записи.",
                     "Состояние МК: прошивка неполная — загрузите прошивку снова."},
                    false,
                    "БРАК   COM3  A1  0.9 с  Сбой при записи. Состояние МК: прошивка неполная — "
                    "загрузите прошивку снова."},
        VerdictCase{"NoSerialNumber",
                    {true, "/dev/pts/4", "", 1.0, "", ""},
                    false,
                    "ГОДЕН  /dev/pts/4  —  1.0 с"},
        VerdictCase{"SerialNumberThatHoldsAnEscape",
                    {true, "/dev/ttyACM1", "X\x1b[2J", 1.0, "", ""},
                    false,
                    "ГОДЕН  /dev/ttyACM1  X\\x1B[2J  1.0 с"},
        VerdictCase{"PassInColour",
                    {true, "/dev/ttyACM0", "S", 2.0, "", ""},
                    true,
                    "\x1b[1;32mГОДЕН\x1b[0m  /dev/ttyACM0  S  2.0 с"},
        VerdictCase{"FailInColour",
                    {false, "/dev/ttyACM0", "S", 2.0, "Нет ответа.", ""},
                    true,
                    "\x1b[1;31mБРАК\x1b[0m   /dev/ttyACM0  S  2.0 с  Нет ответа."}),
    [](const ::testing::TestParamInfo<VerdictCase>& info) { return info.param.name; });

// Each case gives the shell command, whether it should succeed and the exact failure text, which
// is empty on success.
struct PowerCycleCase {
  const char* name;
  const char* command;
  bool done;
  const char* failure;
};

class PowerCycle : public ::testing::TestWithParam<PowerCycleCase> {};

// The command runs in a shell with the port in PIC32BOOT_PORT. "SeesThePort" succeeds only if that
// variable equals the port passed here.
TEST_P(PowerCycle, RunsTheCommandWithThePortAndSaysWhyItFailed) {
  const cli::PowerCycleResult result = cli::RunPowerCycle(GetParam().command, "/dev/ttyACM7");
  EXPECT_EQ(result.done, GetParam().done);
  EXPECT_EQ(result.failure, GetParam().failure);
}

// The failure gives the exit code, or the signal number when the shell is killed. The last
// non-empty output line is appended: the bare echo's empty line is skipped, so the stderr line
// ends the text. Control bytes in it are escaped. "cat; true" only finishes because cat reads
// nothing from its standard input.
INSTANTIATE_TEST_SUITE_P(
    Cases, PowerCycle,
    ::testing::Values(
        PowerCycleCase{"Succeeds", "true", true, ""},
        PowerCycleCase{"SeesThePort", "test \"$PIC32BOOT_PORT\" = /dev/ttyACM7", true, ""},
        PowerCycleCase{"SeesThePortAlone", "test \"$PIC32BOOT_PORT\" = /dev/ttyACM0", false,
                       "Команда переключения питания не выполнена (код 1)."},
        PowerCycleCase{"FailsSilently", "exit 4", false,
                       "Команда переключения питания не выполнена (код 4)."},
        PowerCycleCase{"FailsWithItsLastLine",
                       "echo switching relay 2; echo 'relay 2: no answer' >&2; echo; exit 3", false,
                       "Команда переключения питания не выполнена (код 3): relay 2: no answer"},
        PowerCycleCase{"OutputThatHoldsAnEscape", "printf 'bad\\033[2J\\n'; exit 1", false,
                       "Команда переключения питания не выполнена (код 1): bad\\x1B[2J"},
        PowerCycleCase{"EndedByASignal", "kill -KILL $$", false,
                       "Команда переключения питания не выполнена (сигнал 9)."},
        PowerCycleCase{"ReadsNothingFromStandardInput", "cat; true", true, ""}),
    [](const ::testing::TestParamInfo<PowerCycleCase>& info) { return info.param.name; });

// A value of PIC32BOOT_PORT already in the environment is replaced by the port given to
// RunPowerCycle, not kept.
TEST(PowerCycle, PutsThePortInPlaceOfAnInheritedValue) {
  ::setenv(cli::kPowerCyclePortVariable, "/dev/old", 1);
  const cli::PowerCycleResult result =
      cli::RunPowerCycle("test \"$PIC32BOOT_PORT\" = /dev/new", "/dev/new");
  ::unsetenv(cli::kPowerCyclePortVariable);
  EXPECT_TRUE(result.done) << result.failure;
}

// The board writing to streams in memory.
class Board : public ::testing::Test {
 protected:
  // terminal sets both the status line and colour, as a run on a terminal would have. Messages and
  // results go to separate captured streams.
  cli::StationBoard::Setup Setup(bool terminal) {
    cli::StationBoard::Setup setup;
    setup.messages = messages_.File();
    setup.results = results_.File();
    setup.statusLine = terminal;
    setup.colour = terminal;
    return setup;
  }
  Captured messages_;
  Captured results_;
};

// The board is destroyed at the end of the inner block, before the captured texts are compared.
// Off a terminal, each port line and gauge gets a "COM1: " prefix, the verdict takes its plain
// text, and the totals become an ordinary message line.
TEST_F(Board, ElsewherePrefixesThePortsLinesAndPrintsTheTotalsAsLines) {
  {
    cli::StationBoard board(Setup(false));
    board.Say("Станция", cli::TextKind::kNote);
    cli::Console& port = board.PortConsole("COM1");
    port.Line("Порт COM1", cli::TextKind::kNote);
    port.Gauge(50);
    port.EndGauge();
    board.Verdict("ГОДЕН  COM1", "coloured");
    board.Totals("МК 1: ...");
    board.Final("Итого: ...");
  }
  EXPECT_EQ(messages_.Text(), "Станция\nCOM1: Порт COM1\nCOM1: 50%\nМК 1: ...\n");
  EXPECT_EQ(results_.Text(), "ГОДЕН  COM1\nИтого: ...\n");
}

TEST_F(Board, OnATerminalKeepsTheGaugesAndTheTotalsOnTheStatusLine) {
  {
    // On a terminal, the verdict goes to results in its coloured form.
    cli::StationBoard board(Setup(true));
    cli::Console& port = board.PortConsole("COM1");
    // Gauge(50) draws "COM1 50%   ", and Totals then redraws the status line with "МК 0" after it.
    // EndGauge removes the port's part, leaving only the totals. Verdict clears and redraws the
    // status line, and Final clears it for good.
    port.Gauge(50);
    board.Totals("МК 0");
    port.Line("Загрузка окончена.", cli::TextKind::kInfo);
    port.EndGauge();
    board.Verdict("plain", "coloured");
    board.Final("Итого");
  }
  // The status line is drawn, cleared before every other line and drawn again below it.
  EXPECT_EQ(messages_.Text(),
            "\r\x1b[2KCOM1 50%   "
            "\r\x1b[2KCOM1 50%   МК 0"
            "\r\x1b[2KCOM1: Загрузка окончена.\n"
            "\r\x1b[2KCOM1 50%   МК 0"
            "\r\x1b[2KМК 0"
            "\r\x1b[2K"
            "\r\x1b[2KМК 0"
            "\r\x1b[2K");
  EXPECT_EQ(results_.Text(), "coloured\nИтого\n");
}

// quiet overrides the terminal setup: only the kError line is printed, with its port prefix.
// Notes, gauges and totals are dropped, and no status-line escapes appear.
TEST_F(Board, QuietShowsOnlyErrorsAndNoStatusLine) {
  {
    cli::StationBoard::Setup setup = Setup(true);
    setup.quiet = true;
    cli::StationBoard board(setup);
    cli::Console& port = board.PortConsole("COM1");
    port.Line("Порт COM1", cli::TextKind::kNote);
    port.Gauge(10);
    port.Line("Сбой при записи.", cli::TextKind::kError);
    board.Totals("МК 1");
  }
  EXPECT_EQ(messages_.Text(), "COM1: Сбой при записи.\n");
}

// With json, the verdict and final lines go to messages in their plain form, and results stays
// empty.
TEST_F(Board, WithJsonTheVerdictAndTheTotalsGoWithTheMessages) {
  {
    cli::StationBoard::Setup setup = Setup(false);
    setup.json = true;
    cli::StationBoard board(setup);
    board.Verdict("ГОДЕН  COM1", "coloured");
    board.Final("Итого");
  }
  EXPECT_EQ(messages_.Text(), "ГОДЕН  COM1\nИтого\n");
  EXPECT_EQ(results_.Text(), "");
}

}  // namespace

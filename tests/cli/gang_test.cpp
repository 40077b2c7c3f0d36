// Gang mode's board of ports and its exit status, and the frame trace's lines.

#include "run/gang.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "captured.h"
#include "frame_trace.h"

namespace {

// With the second option false, each call prints one line at once, prefixed with its port's name
// and ": ", in call order across ports. A gauge prints as its bare percent, and a line after an
// interrupt prints like any other line.
TEST(GangBoard, ElsewhereEachPortsLinesArePrefixedWithThePort) {
  Captured out;
  cli::GangBoard board({out.File(), false, 80, false}, {"/dev/pts/1", "/dev/pts/2"});
  board.ConsoleOf(0).Line("Загрузка прошивки...", cli::TextKind::kStep);
  board.ConsoleOf(1).Line("Переподключите питание МК", cli::TextKind::kStep);
  board.ConsoleOf(0).Gauge(50);
  board.ConsoleOf(1).LineAfterInterrupt("Прервано.");
  EXPECT_EQ(out.Text(),
            "/dev/pts/1: Загрузка прошивки...\n"
            "/dev/pts/2: Переподключите питание МК\n"
            "/dev/pts/1: 50%\n"
            "/dev/pts/2: Прервано.\n");
}

// The fourth option set drops steps and gauges but keeps the error, still as a prefixed line. The
// second option is true here, yet no in-place redraw shows.
TEST(GangBoard, QuietLeavesOnlyErrors) {
  Captured out;
  cli::GangBoard board({out.File(), true, 80, true}, {"A", "B"});
  board.ConsoleOf(0).Line("Загрузка прошивки...", cli::TextKind::kStep);
  board.ConsoleOf(0).Gauge(50);
  board.ConsoleOf(1).Line("Сбой.", cli::TextKind::kError);
  EXPECT_EQ(out.Text(), "B: Сбой.\n");
}

// In place, every change redraws all rows. Each row starts with "\r\x1b[2K" and its name is padded
// to the longest name plus two: "A" becomes "A   " and "BB" becomes "BB  ". The first draw leaves
// BB's row empty. The next draw first moves up the two rows already drawn with "\x1b[2A". A gauge
// at 100 fills all 20 cells.
TEST(GangBoard, OnATerminalOneLinePerPortIsRedrawnInPlace) {
  Captured out;
  cli::GangBoard board({out.File(), true, 80, false}, {"A", "BB"});
  board.ConsoleOf(0).Line("Загрузка...", cli::TextKind::kStep);
  board.ConsoleOf(1).Gauge(100);
  EXPECT_EQ(out.Text(),
            "\r\x1b[2KA   Загрузка...\n"
            "\r\x1b[2KBB  \n"
            "\x1b[2A"
            "\r\x1b[2KA   Загрузка...\n"
            "\r\x1b[2KBB  [####################] 100%  \n");
}

// Once the ports have ended: on a terminal, where each port's line held only its last text, the
// ports that failed are named with their result and every error line they showed, wrapped to the
// width and never cut; elsewhere those lines were printed as they came, and nothing is added.
struct FailuresCase {
  // Becomes the test's name suffix through the lambda passed to INSTANTIATE_TEST_SUITE_P.
  const char* name;
  bool inPlace;
  const char* shown;  // what ShowFailures adds
};

class GangFailures : public ::testing::TestWithParam<FailuresCase> {};

// A's error is not repeated because its status is 0. B's step line is left out, and only its two
// error lines are listed. C's line after an interrupt is listed under status 130. At width 40 the
// first line of an entry is indented by two spaces and its wrapped rest by four.
TEST_P(GangFailures, NameEachFailedPortsReasonAndState) {
  Captured out;
  cli::GangBoard board({out.File(), GetParam().inPlace, 40, false}, {"A", "B", "C"});
  board.ConsoleOf(0).Line("Ошибка не этого порта.", cli::TextKind::kError);
  board.ConsoleOf(1).Line("Загрузка прошивки...", cli::TextKind::kStep);
  board.ConsoleOf(1).Line("Ошибка стирания памяти программ.", cli::TextKind::kError);
  board.ConsoleOf(1).Line("Состояние МК: прошивка неполная — загрузите прошивку снова.",
                          cli::TextKind::kError);
  board.ConsoleOf(2).LineAfterInterrupt("Прервано до начала записи: в МК ничего не записано.");
  // Only what ShowFailures appends is compared, so the live drawing before it does not matter.
  const std::string before = out.Text();
  // The statuses follow the ports' order: A 0, B 1, C 130.
  board.ShowFailures({0, 1, 130});
  EXPECT_EQ(out.Text().substr(before.size()), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Cases, GangFailures,
                         ::testing::Values(FailuresCase{"OnATerminal", true,
                                                        "B: 1 сбой\n"
                                                        "  Ошибка стирания памяти программ.\n"
                                                        "  Состояние МК: прошивка неполная —\n"
                                                        "    загрузите прошивку снова.\n"
                                                        "C: 130 прервано\n"
                                                        "  Прервано до начала записи: в МК\n"
                                                        "    ничего не записано.\n"},
                                           FailuresCase{"Elsewhere", false, ""}),
                         [](const auto& info) { return std::string(info.param.name); });

struct StatusCase {
  std::vector<int> statuses;
  int worst;
};

class GangStatus : public ::testing::TestWithParam<StatusCase> {};

// The result is 0 only if every status is 0. Otherwise it is the largest: {3, 1, 0} gives 3 and
// {1, 130, 3} gives 130.
TEST_P(GangStatus, IsZeroOnlyWhenEveryPortSucceededElseTheHighest) {
  EXPECT_EQ(cli::WorstStatus(GetParam().statuses), GetParam().worst);
}

INSTANTIATE_TEST_SUITE_P(Cases, GangStatus,
                         ::testing::Values(StatusCase{{0, 0, 0, 0}, 0}, StatusCase{{0, 1, 0}, 1},
                                           StatusCase{{3, 1, 0}, 3}, StatusCase{{1, 130, 3}, 130}));

// The trace keeps kKeptLines lines. Sending that many frames and then adding one echo and one
// failure pushes out the two oldest lines.
TEST(FrameTrace, KeepsTheLastLinesInOrderWithAttemptAndDirection) {
  dl::FrameTrace trace(nullptr, "");
  EXPECT_TRUE(trace.Empty());
  // Frames told apart by their last two bytes, the line's number.
  const auto frame = [](size_t i) {
    // Frame i ends with i's high byte then low byte, so frame 399 ends "01 8F".
    return std::vector<uint8_t>{
        0x06, 0xFC, 0x01, 0x00, static_cast<uint8_t>(i >> 8), static_cast<uint8_t>(i & 0xFF)};
  };
  // The third argument is the attempt, shown as "#1". Sent frames are marked "H>D".
  for (size_t i = 0; i < dl::FrameTrace::kKeptLines; ++i) trace.Sent(frame(i).data(), 6, 1);
  // An echo of frame 0's bytes, marked "echo" under attempt 2. Its sent line was already dropped,
  // and the echo ends "00 00 00", not "00 00 01".
  trace.Echo(frame(0).data(), 6, 2);
  trace.Failed("RS232. Нет связи.", 3);
  const std::string text = trace.Text();
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'),
            static_cast<long>(dl::FrameTrace::kKeptLines));
  // The two oldest lines made room: the text starts at the third, and the lines keep their order.
  const std::string first = text.substr(0, text.find('\n') + 1);
  EXPECT_NE(first.find(" #1 H>D 06 FC 01 00 00 02\n"), std::string::npos) << first;
  // Frame 1's sent line was the second to go.
  EXPECT_EQ(text.find(" 00 00 01\n"), std::string::npos);
  EXPECT_LT(text.find(" 01 00 01 00\n"), text.find(" 01 00 01 01\n"));
  EXPECT_LT(text.find(" 01 00 01 8F\n"), text.find(" #2 echo 06 FC 01 00 00 00\n"));
  const std::string last = " #3 --- RS232. Нет связи.\n";
  ASSERT_GT(text.size(), last.size());
  EXPECT_EQ(text.substr(text.size() - last.size()), last);
}

// Given a file, each line is written at once. The prefix comes first on the line, and received
// frames are marked "D>H".
TEST(FrameTrace, WritesEachLineAtOnceWithThePrefixWhenLive) {
  Captured live;
  dl::FrameTrace trace(live.File(), "/dev/pts/1: ");
  const uint8_t frame[] = {0x06, 0xFC, 0x01, 0x00, 0x01, 0xFC};
  trace.Received(frame, 6, 1);
  const std::string text = live.Text();
  EXPECT_EQ(text.rfind("/dev/pts/1: ", 0), 0u) << text;
  EXPECT_NE(text.find(" #1 D>H 06 FC 01 00 01 FC\n"), std::string::npos) << text;
}

// After Clear, the trace holds nothing. FileText writes a "# " line with the given title, then a
// "# " line naming the columns, then the kept lines. That makes three newlines, with only the
// failure kept.
TEST(FrameTrace, ClearedItStartsAnewAndItsFileExplainsTheColumns) {
  dl::FrameTrace trace(nullptr, "");
  const uint8_t frame[] = {0x06, 0xFC, 0x01, 0x00, 0x01, 0xFC};
  trace.Sent(frame, 6, 1);
  trace.Clear();
  EXPECT_TRUE(trace.Empty());
  EXPECT_EQ(trace.Text(), "");
  trace.Failed("RS232. Нет связи.", 2);
  const std::string file = trace.FileText("pic32boot upload COM1: failed");
  EXPECT_EQ(file.rfind("# pic32boot upload COM1: failed\n# ms since the start, attempt, ", 0), 0u)
      << file;
  EXPECT_EQ(std::count(file.begin(), file.end(), '\n'), 3) << file;
  EXPECT_NE(file.find(" #2 --- RS232. Нет связи.\n"), std::string::npos) << file;
}

struct StemCase {
  const char* port;
  const char* stem;
};

class TraceFileStem : public ::testing::TestWithParam<StemCase> {};

// The stem is "trace_", then the moment, then a tag from the port. Under /dev the rest of the path
// is kept, with "/" and ":" turned to "_". Elsewhere only the last part is kept ("device"). A name
// with no slash stays as it is. An empty port drops the trailing underscore.
TEST_P(TraceFileStem, NamesTheMomentAndThePortWithoutPathOrOddCharacters) {
  EXPECT_EQ(dl::TraceFileStem("2021_03_05_09_07", GetParam().port), GetParam().stem);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TraceFileStem,
    ::testing::Values(StemCase{"/dev/ttyACM0", "trace_2021_03_05_09_07_ttyACM0"},
                      StemCase{"/dev/pts/3", "trace_2021_03_05_09_07_pts_3"},
                      StemCase{"/tmp/sim dir/device", "trace_2021_03_05_09_07_device"},
                      StemCase{"/dev/serial/by-id/usb-Brevo_PIC32:if00",
                               "trace_2021_03_05_09_07_serial_by-id_usb-Brevo_PIC32_if00"},
                      StemCase{"COM3", "trace_2021_03_05_09_07_COM3"},
                      StemCase{"", "trace_2021_03_05_09_07"}));

}  // namespace

// Text laid out for a terminal's width: lines wrapped at spaces without losing a character, and
// tables whose wrapping columns are narrowed until the table fits.

#include "terminal/text_layout.h"

#include <gtest/gtest.h>

#include <QString>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

struct WrapCase {
  const char* name;
  std::string text;
  int width;
  int hang;
  Lines lines;
};

class Wrap : public ::testing::TestWithParam<WrapCase> {};

TEST_P(Wrap, BreaksAtSpacesAndKeepsEveryCharacter) {
  EXPECT_EQ(cli::WrapText(GetParam().text, GetParam().width, GetParam().hang), GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Wrap,
    ::testing::Values(
        WrapCase{"FitsAsItIs",
                 "Ошибка стирания памяти программ.",
                 40,
                 2,
                 {"Ошибка стирания памяти программ."}},
        // Cyrillic letters count one character each, as the terminal shows them.
        WrapCase{"BrokenAtSpaces",
                 "Ошибка стирания памяти программ.",
                 15,
                 0,
                 {"Ошибка стирания", "памяти", "программ."}},
        WrapCase{"LaterLinesHang", "one two three four", 9, 2, {"one two", "  three", "  four"}},
        WrapCase{"LongWordBrokenWhereTheLineEnds",
                 "file /dev/serial/by-id/usb-X",
                 10,
                 0,
                 {"file", "/dev/seria", "l/by-id/us", "b-X"}},
        WrapCase{"LineBreakOfTheTextKept", "first\nsecond line", 20, 1, {"first", " second line"}},
        WrapCase{"EmptyGivesOneEmptyLine", "", 10, 0, {""}}),
    [](const auto& info) { return std::string(info.param.name); });

struct FitCase {
  const char* name;
  std::vector<std::vector<std::string>> cells;
  std::vector<int> floors;
  int width;
  bool fits;  // whether the floors let the table fit the width
  std::vector<Lines> rows;
};

class Fit : public ::testing::TestWithParam<FitCase> {};

TEST_P(Fit, NarrowsTheCheapestWrappingColumnUntilTheTableFits) {
  const FitCase& c = GetParam();
  const std::vector<Lines> rows = cli::FitTable(c.cells, c.floors, c.width);
  EXPECT_EQ(rows, c.rows);
  if (!c.fits) return;
  for (const Lines& row : rows) {
    for (const std::string& line : row) {
      EXPECT_LE(QString::fromStdString(line).size(), c.width) << line;
    }
  }
}

const std::vector<std::vector<std::string>> kRecord{
    {"Время", "Порт", "Команда"},
    {"2026-12-18 08:00:00", "COM1 /dev/ttyACM0", "service"},
};

INSTANTIATE_TEST_SUITE_P(
    Cases, Fit,
    ::testing::Values(
        FitCase{"NoLimitGivesOneLinePerRow",
                kRecord,
                {10, 8, 0},
                0,
                false,
                {{"Время                Порт               Команда"},
                 {"2026-12-18 08:00:00  COM1 /dev/ttyACM0  service"}}},
        FitCase{"FitsAsItIs",
                kRecord,
                {10, 8, 0},
                47,
                true,
                {{"Время                Порт               Команда"},
                 {"2026-12-18 08:00:00  COM1 /dev/ttyACM0  service"}}},
        // Narrowed straight to where the cells wrap (the date over the time), the column that
        // costs the fewest lines for each character saved first.
        FitCase{"CheapestColumnWrapsFirst",
                kRecord,
                {10, 8, 0},
                46,
                true,
                {{"Время       Порт               Команда"},
                 {"2026-12-18  COM1 /dev/ttyACM0  service", "08:00:00"}}},
        FitCase{"NextWidestWrapsWhenStillTooWide",
                kRecord,
                {10, 8, 0},
                36,
                true,
                {{"Время       Порт          Команда"},
                 {"2026-12-18  COM1          service", "08:00:00    /dev/ttyACM0"}}},
        // A heading that wraps costs one line; the time of every row would cost one a row.
        FitCase{"HeadingWrapsRatherThanEveryRow",
                {{"Время", "Серийный номер"},
                 {"2026-12-18 08:00:00", "A1"},
                 {"2026-12-18 09:00:00", "B2"}},
                {10, 8},
                30,
                true,
                {{"Время                Серийный", "                     номер"},
                 {"2026-12-18 08:00:00  A1"},
                 {"2026-12-18 09:00:00  B2"}}},
        // A column without a floor is never narrowed; a floor stops the narrowing.
        FitCase{"FloorsWinOverTheWidth",
                kRecord,
                {10, 8, 0},
                20,
                false,
                {{"Время       Порт      Команда"},
                 {"2026-12-18  COM1      service", "08:00:00    /dev/tty", "            ACM0"}}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

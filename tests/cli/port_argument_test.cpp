// The --port argument: numbers, COMn, device paths, and how a path finds its port number.

#include "ports/port_argument.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>

#include "temp_dir.h"

namespace {

struct PortCase {
  const char* text;
  int number;
  // The number is 0 whenever a path is given.
  const char* path;  // expected path; "" for a number
};

class PortArgumentAccepted : public ::testing::TestWithParam<PortCase> {};

// Numbers from 1 to 32 are accepted, leading zeros included, as is "COMn" in either case. A path
// has its ".." parts resolved. A bare name with no slash is placed under /dev.
TEST_P(PortArgumentAccepted, GivesNumberOrAbsolutePath) {
  const cli::PortArgument port = cli::ParsePortArgument(GetParam().text);
  EXPECT_EQ(port.number, GetParam().number);
  EXPECT_EQ(port.path, GetParam().path);
}

INSTANTIATE_TEST_SUITE_P(Cases, PortArgumentAccepted,
                         ::testing::Values(PortCase{"1", 1, ""}, PortCase{"32", 32, ""},
                                           PortCase{"07", 7, ""}, PortCase{"COM3", 3, ""},
                                           PortCase{"com12", 12, ""},
                                           PortCase{"/dev/ttyACM0", 0, "/dev/ttyACM0"},
                                           PortCase{"/tmp/../tmp/ttySIM", 0, "/tmp/ttySIM"},
                                           PortCase{"ttyUSB1", 0, "/dev/ttyUSB1"}));

// Unlike "ttyUSB1", a relative name that contains a slash is joined to the current folder, not to
// /dev.
TEST(PortArgument, RelativePathIsMadeAbsoluteFromTheCurrentFolder) {
  const cli::PortArgument port = cli::ParsePortArgument("demo/device");
  EXPECT_EQ(port.path, QDir::current().filePath("demo/device").toStdString());
}

class PortArgumentRefused : public ::testing::TestWithParam<const char*> {};

// Refused: empty text, numbers outside 1..32, any sign, COM with no digits or out of range, and
// text with trailing letters. Each throws UsageError.
TEST_P(PortArgumentRefused, IsWrongUsage) {
  EXPECT_THROW(cli::ParsePortArgument(GetParam()), cli::UsageError);
}

INSTANTIATE_TEST_SUITE_P(Cases, PortArgumentRefused,
                         ::testing::Values("", "0", "33", "-1", "+3", "COM0", "COM33", "COM", "abc",
                                           "3x"));

// A bound number gives its bound path. An unbound number falls back to its default path, so 9
// gives "/dev/ttyUSB0". Neither case binds anything for the run.
TEST(ResolvePort, NumberGivesItsPathInTheMap) {
  platform::PortTable table;
  table.Bind(5, "/tmp/bound5");
  const cli::ResolvedPort port = cli::ResolvePort({5, ""}, table);
  EXPECT_EQ(port.number, 5);
  EXPECT_EQ(port.path, "/tmp/bound5");
  EXPECT_FALSE(port.boundForRun);
  EXPECT_EQ(cli::ResolvePort({9, ""}, table).path, "/dev/ttyUSB0");
}

TEST(ResolvePort, PathInTheMapKeepsItsNumber) {
  platform::PortTable table;
  table.Bind(4, "/tmp/bound4");
  const cli::ResolvedPort bound = cli::ResolvePort({0, "/tmp/bound4"}, table);
  EXPECT_EQ(bound.number, 4);
  EXPECT_FALSE(bound.boundForRun);
  // An unbound default path maps back to its number: "/dev/ttyUSB2" gives 11.
  const cli::ResolvedPort byDefault = cli::ResolvePort({0, "/dev/ttyUSB2"}, table);
  EXPECT_EQ(byDefault.number, 11);
  EXPECT_FALSE(byDefault.boundForRun);
}

// The link is followed to its target, which is bound to 3. The port takes number 3 and keeps the
// link as its path, and the table's entry for 3 is changed to the link.
TEST(ResolvePort, LinkToAMappedFileTakesItsNumberAndKeepsTheLinkAsPath) {
  TempDir dir;
  const QString device = dir.QtFile("device");
  const QString link = dir.QtFile("by-id-link");
  QFile file(device);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  ASSERT_EQ(::symlink(device.toLocal8Bit().constData(), link.toLocal8Bit().constData()), 0);
  platform::PortTable table;
  table.Bind(3, device.toStdString());

  const cli::ResolvedPort port = cli::ResolvePort({0, link.toStdString()}, table);
  EXPECT_EQ(port.number, 3);
  EXPECT_EQ(port.path, link.toStdString());
  EXPECT_EQ(table.PathOf(3), link.toStdString());
}

// A path found nowhere gets a number bound to it in the table for this run, and boundForRun
// reports that.
TEST(ResolvePort, UnmappedPathIsBoundForThisRunToANumberWhoseDeviceIsAbsent) {
  platform::PortTable table;
  const cli::ResolvedPort port = cli::ResolvePort({0, "/tmp/not-in-the-map"}, table);
  EXPECT_TRUE(port.boundForRun);
  EXPECT_EQ(port.path, "/tmp/not-in-the-map");
  EXPECT_EQ(table.PathOf(port.number), "/tmp/not-in-the-map");
  // The number's own device was absent, so no present port is hidden by the binding.
  EXPECT_FALSE(QFile::exists(QString::fromStdString(platform::DefaultPortPath(port.number))));
}

}  // namespace

/*
 * Checks that sim::ParseCommandLine turns an argument list into a ServerOptions. With no arguments
 * the defaults stand, and each option lands in its own field. --version switches between setting a
 * device value and asking for the program's version, and --loader picks a default type code by
 * address. Each refused line fails with a message naming the option. Every test builds a fresh
 * ServerOptions and error string, so no state carries between cases. The refused lines are
 * table-driven through one parameterised test that checks only for a substring of the error.
 */
#include "options.h"

#include <gtest/gtest.h>

#include <array>
#include <set>

namespace {

// Wrapper so each test reads as Parse(args, ...). It returns what ParseCommandLine returns: true
// on success, or false with error filled in.
bool Parse(const std::vector<std::string>& args, sim::ServerOptions& options, std::string& error) {
  return sim::ParseCommandLine(args, options, error);
}

TEST(CommandLine, DefaultsWithoutArguments) {
  sim::ServerOptions o;
  std::string error;
  // An empty list must succeed, so the fields below are what ServerOptions holds before any option
  // is applied. A wireBaud of 0 can only come from this default, since --wire-baud 0 is refused in
  // the bad cases.
  ASSERT_TRUE(Parse({}, o, error)) << error;
  EXPECT_EQ(o.device.deviceType, 7);
  EXPECT_EQ(o.device.deviceVersion, 0x8102);
  EXPECT_EQ(o.device.powerDelayMs, 1500u);
  EXPECT_TRUE(o.device.echo);
  EXPECT_TRUE(o.device.strictChunkSize);
  EXPECT_TRUE(o.device.faults.empty());
  EXPECT_TRUE(o.makeRomPath.empty());
  EXPECT_EQ(o.device.wireBaud, 0u);
}

TEST(CommandLine, EveryOptionReachesItsField) {
  sim::ServerOptions o;
  std::string error;
  // Mixes both spellings, '--name value' and '--name=value', and both hex and decimal numbers:
  // 0x0A gives type 10 and 32768 gives version 0x8000. The two --fault options are kept in the
  // order given, so faults[1] is the delay=300:count=2 one.
  ASSERT_TRUE(Parse({"--type",
                     "0x0A",
                     "--version=32768",
                     "--fat-version",
                     "0x0203",
                     "--power-delay",
                     "0",
                     "--reply-delay",
                     "1",
                     "--write-delay",
                     "30",
                     "--no-echo",
                     "--lenient-chunks",
                     "--seed",
                     "99",
                     "--fault",
                     "busy:at=5",
                     "--fault=delay=300:count=2",
                     "--settings",
                     "s.bin",
                     "--dump",
                     "d",
                     "--log",
                     "l.txt",
                     "--link",
                     "/tmp/ttySIM",
                     "--wire-baud",
                     "19200"},
                    o, error))
      << error;
  EXPECT_EQ(o.device.deviceType, 10);
  EXPECT_EQ(o.device.deviceVersion, 0x8000);
  EXPECT_EQ(o.device.fatVersion, 0x0203);
  EXPECT_EQ(o.device.powerDelayMs, 0u);
  EXPECT_EQ(o.device.replyDelayMs, 1u);
  EXPECT_EQ(o.device.writeDelayMs, 30u);
  EXPECT_FALSE(o.device.echo);
  EXPECT_FALSE(o.device.strictChunkSize);
  EXPECT_EQ(o.device.seed, 99u);
  // ASSERT rather than EXPECT, so a short vector stops the test before faults[1] is read.
  ASSERT_EQ(o.device.faults.size(), 2u);
  EXPECT_EQ(o.device.faults[1].kind, sim::FaultKind::kDelay);
  EXPECT_EQ(o.settingsPath, "s.bin");
  EXPECT_EQ(o.dumpDir, "d");
  EXPECT_EQ(o.logPath, "l.txt");
  EXPECT_EQ(o.linkPath, "/tmp/ttySIM");
  EXPECT_EQ(o.device.wireBaud, 19200u);
}

// --tty fills ttyPath and leaves linkPath empty. The bad-case suite also refuses --link together
// with --tty.
TEST(CommandLine, TtyNamesTheSerialDeviceToServe) {
  sim::ServerOptions o;
  std::string error;
  ASSERT_TRUE(Parse({"--tty", "/dev/ttyGS0", "--power-delay", "0"}, o, error)) << error;
  EXPECT_EQ(o.ttyPath, "/dev/ttyGS0");
  EXPECT_TRUE(o.linkPath.empty());
}

TEST(CommandLine, MakeRomTakesBlocksAndBase) {
  sim::ServerOptions o;
  std::string error;
  // --blocks and --base are accepted only because --make-rom is present; alone they are refused
  // with 'only go with --make-rom'. The hex base must fit the unsigned 32-bit field.
  ASSERT_TRUE(Parse({"--make-rom", "fw.rom", "--blocks", "3", "--base", "0x1D000000"}, o, error));
  EXPECT_EQ(o.makeRomPath, "fw.rom");
  EXPECT_EQ(o.romBlocks, 3u);
  EXPECT_EQ(o.romBase, 0x1D000000u);
}

TEST(CommandLine, LoaderOptionsReachTheirFields) {
  sim::ServerOptions o;
  std::string error;
  // --loader-id takes 12 hex digits in either case and packs them two per byte, so 'a1B2c3D4e5F6'
  // becomes A1 B2 C3 D4 E5 F6. --refuse-baud may repeat, and the values are compared as a
  // std::set, so their order does not matter.
  ASSERT_TRUE(
      Parse({"--loader", "241", "--loader-type=0x41", "--loader-variant", "15", "--loader-id",
             "a1B2c3D4e5F6", "--refuse-baud", "4800", "--refuse-baud", "13021"},
            o, error))
      << error;
  EXPECT_EQ(o.device.loader.address, 241);
  EXPECT_EQ(o.device.loader.typeCode, 0x41);
  EXPECT_EQ(o.device.loader.variant, 15);
  EXPECT_EQ(o.device.loader.id, (std::array<uint8_t, 6>{0xA1, 0xB2, 0xC3, 0xD4, 0xE5, 0xF6}));
  EXPECT_EQ(o.device.refusedBaudRates, (std::set<uint32_t>{4800, 13021}));
}

TEST(CommandLine, LoaderTypeDefaultsByAddress) {
  struct Case {
    const char* address;
    uint16_t type;
  } cases[] = {{"240", 663}, {"241", 65}};
  for (const Case& c : cases) {
    sim::ServerOptions o;
    std::string error;
    ASSERT_TRUE(Parse({"--loader", c.address}, o, error)) << error;
    EXPECT_EQ(o.device.loader.typeCode, c.type) << c.address;
    EXPECT_EQ(o.device.loader.variant, 3) << c.address;
  }
  sim::ServerOptions none;
  std::string error;
  ASSERT_TRUE(Parse({}, none, error));
  // Without --loader the address stays 0, a value --loader itself refuses because it accepts only
  // 240 and 241.
  EXPECT_EQ(none.device.loader.address, 0);
}

// --version with a number sets the device's DeviceVersion; alone, or followed by another option,
// it asks for the program's version.
TEST(CommandLine, VersionWithoutAValueAsksForTheProgramsVersion) {
  // showVersion is true only when no number follows --version, and in those cases deviceVersion
  // keeps its default 0x8102. The '=' form always counts as a number, so '--version=7' sets 7.
  struct Case {
    std::vector<std::string> args;
    bool showVersion;
    uint16_t deviceVersion;
  } cases[] = {{{"--version"}, true, 0x8102},
               {{"--version", "--power-delay", "0"}, true, 0x8102},
               {{"--power-delay", "0", "--version"}, true, 0x8102},
               {{"--version", "0x0102"}, false, 0x0102},
               {{"--version=7"}, false, 7}};
  for (const Case& c : cases) {
    sim::ServerOptions o;
    std::string error;
    ASSERT_TRUE(Parse(c.args, o, error)) << error;
    EXPECT_EQ(o.showVersion, c.showVersion) << testing::PrintToString(c.args);
    EXPECT_EQ(o.device.deviceVersion, c.deviceVersion) << testing::PrintToString(c.args);
  }
}

// One refused command line and a substring the error must contain. Only the substring is matched,
// so the wording around it may vary.
struct BadCase {
  std::vector<std::string> args;
  const char* message;
};

class BadCommandLineTest : public testing::TestWithParam<BadCase> {};

// The parse must return false and the error must contain the expected text. What the options
// object holds after a failure is not checked.
TEST_P(BadCommandLineTest, IsRefusedWithAClearMessage) {
  sim::ServerOptions o;
  std::string error;
  EXPECT_FALSE(Parse(GetParam().args, o, error));
  EXPECT_NE(error.find(GetParam().message), std::string::npos) << error;
}

// Range limits follow each field's width: --type stops at 255, --version at 65535 and --wire-baud
// at 100000000. A negative value or trailing letters are reported as 'not a number' rather than
// out of range. Flags that take no value are refused when given '=value'. A fault delay above its
// limit is refused with a message naming delay=.
INSTANTIATE_TEST_SUITE_P(
    Args, BadCommandLineTest,
    testing::Values(BadCase{{"--bogus"}, "unknown option '--bogus'"},
                    BadCase{{"pty"}, "unknown option 'pty'"},
                    BadCase{{"--type"}, "--type needs a value"},
                    BadCase{{"--type", "256"}, "not a number from 0 to 255"},
                    BadCase{{"--version", "0x10000"}, "not a number from 0 to 65535"},
                    BadCase{{"--power-delay", "-1"}, "--power-delay: '-1' is not a number"},
                    BadCase{{"--seed", "12abc"}, "--seed: '12abc' is not a number"},
                    BadCase{{"--no-echo=1"}, "--no-echo takes no value"},
                    BadCase{{"--fault", "drop:at=x"}, "--fault drop:at=x: bad fault option"},
                    BadCase{{"--fault", "delay=86400001"}, "--fault delay=86400001: delay="},
                    BadCase{{"--lenient-chunks=1"}, "--lenient-chunks takes no value"},
                    BadCase{{"--blocks", "2"}, "only go with --make-rom"},
                    BadCase{{"--loader", "252"}, "--loader: 252 is not 240 or 241"},
                    BadCase{{"--loader", "240", "--loader-variant", "16"},
                            "--loader-variant: '16' is not a number from 0 to 15"},
                    BadCase{{"--loader", "241", "--loader-id", "A1B2C3D4E5"},
                            "--loader-id: 'A1B2C3D4E5' is not 12 hex digits"},
                    BadCase{{"--loader", "241", "--loader-id", "A1B2C3D4E5G6"},
                            "is not 12 hex digits"},
                    BadCase{{"--loader-type", "663"}, "only go with --loader"},
                    BadCase{{"--refuse-baud", "0"}, "--refuse-baud: 0 is not a speed"},
                    BadCase{{"--wire-baud", "0"}, "--wire-baud: 0 is not a speed"},
                    BadCase{{"--wire-baud", "100000001"}, "not a number from 0 to 100000000"}));

// --tty serves a device the simulator did not make: no symlink of its own, no host speed to see.
INSTANTIATE_TEST_SUITE_P(
    TtyArgs, BadCommandLineTest,
    testing::Values(BadCase{{"--tty"}, "--tty needs a value"},
                    BadCase{{"--tty="}, "--tty needs a device path"},
                    BadCase{{"--tty", "/dev/ttyGS0", "--link", "/tmp/x"},
                            "--link only goes with the simulator's own pty"},
                    BadCase{{"--tty", "/dev/ttyGS0", "--refuse-baud", "9600"},
                            "--refuse-baud only goes with the simulator's own pty"}));

}  // namespace

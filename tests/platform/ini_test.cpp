/*
 * Tests the ini store and what is built on it: a missing file created at construction, integers
 * read in several bases, names matched without regard to case, writes that reach the file at once
 * and leave it whole when they fail, a byte-order mark passed over, [Ports] bindings loaded into a
 * PortTable with their warnings, and window placement read and written through a fake window. Two
 * small text helpers close it. Each test builds its files in a TempDir and compares the exact
 * bytes read back with ReadText, CRLF line ends included.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "IniFls.h"
#include "file_io.h"
#include "port_table.h"
#include "temp_dir.h"
#include "text.h"
#include "text_files.h"

namespace {

// Construction alone writes a file of one space and CRLF; a key read from it then yields the
// default.
TEST(IniStore, AMissingFileIsCreatedAsOneLineWithASpace) {
  TempDir dir;
  platform::TMIniFile ini(dir.File("p.ini"));
  EXPECT_EQ(ReadText(dir.File("p.ini")), std::string("\x20\x0D\x0A"));
  EXPECT_EQ(ini.ReadInteger("RS232", "Port", 7), 7);
}

// Construction itself throws when the file cannot be made, here because its folder does not exist.
TEST(IniStore, AnUncreatableFileRaisesAnIoError) {
  EXPECT_THROW(platform::TMIniFile("/nonexistent-folder/p.ini"), platform::IoError);
}

// The prefixes 0x, 0X and $ read hexadecimal, and leading spaces and a sign are allowed. $FFFFFFFF
// reads as -1 (all 32 bits set). Trailing junk, an empty value, a bare "0x" and 2147483648 (one
// past INT32_MAX) give the default 99, while -2147483648 is taken.
TEST(IniStore, IntegersAreReadAsDecimalOrHexadecimal) {
  struct Case {
    const char* value;
    int32_t expected;
  } cases[] = {
      {"16", 16},
      {"0x10", 16},
      {"0X10", 16},
      {"$10", 16},
      {"  -5", -5},
      {"+7", 7},
      {"$FFFFFFFF", -1},
      {"-0x10", -16},
      {"abc", 99},
      {"12abc", 99},
      {"", 99},
      {"0x", 99},
      {"2147483647", 2147483647},
      {"2147483648", 99},
      {"-2147483648", INT32_MIN},
  };
  // One folder serves every case: the file is rewritten and a fresh store opened each time, so
  // each read sees only its own value.
  TempDir dir;
  for (const auto& c : cases) {
    WriteText(dir.File("p.ini"), std::string("[RS232]\r\nPort=") + c.value + "\r\n");
    platform::TMIniFile ini(dir.File("p.ini"));
    EXPECT_EQ(ini.ReadInteger("RS232", "Port", 99), c.expected) << '"' << c.value << '"';
  }
}

TEST(IniStore, NamesMatchWithoutRegardToCaseAndWritesKeepOtherContent) {
  TempDir dir;
  WriteText(dir.File("p.ini"), "; note\r\n[rs232]\r\nport=3\r\n[Other]\r\nKey=v\r\n");
  platform::TMIniFile ini(dir.File("p.ini"));
  EXPECT_EQ(ini.ReadInteger("RS232", "PORT", 0), 3);
  // The write lands in the existing [rs232] section and port key, keeping their spelling; the
  // missing section Common is appended at the end of the file.
  ini.WriteInteger("Rs232", "Port", 5);
  ini.WriteBool("Common", "Auto", false);
  EXPECT_EQ(ReadText(dir.File("p.ini")),
            "; note\r\n[rs232]\r\nport=5\r\n[Other]\r\nKey=v\r\n[Common]\r\nAuto=0\r\n");
  EXPECT_FALSE(ini.ReadBool("common", "auto", true));
  ini.WriteBool("Common", "Auto", true);
  EXPECT_TRUE(ini.ReadBool("Common", "Auto", false));
  ini.WriteString("Other", "New", "x");  // a new key goes to the end of its own section
  EXPECT_EQ(ReadText(dir.File("p.ini")),
            "; note\r\n[rs232]\r\nport=5\r\n[Other]\r\nKey=v\r\nNew=x\r\n[Common]\r\nAuto=1\r\n");
}

TEST(IniStore, EachWriteReachesTheFileAtOnce) {
  TempDir dir;
  // Both stores are opened on one file before the write, so the reader's result shows the value
  // reached the file and was not held in the writer's memory.
  platform::TMIniFile writer(dir.File("p.ini"));
  platform::TMIniFile reader(dir.File("p.ini"));
  writer.WriteInteger("A", "B", -12);
  EXPECT_EQ(reader.ReadInteger("a", "b", 0), -12);
}

TEST(IniStore, AFailedWriteRaisesUnableToWriteAndLeavesTheFile) {
  TempDir dir;
  // A name so long that no temporary name beside it is possible: the write fails for every
  // user, root included, while the file itself stays readable.
  const std::string name = dir.File(std::string(250, 'n'));
  WriteText(name, "[A]\r\nB=1\r\n");
  platform::TMIniFile ini(name);
  try {
    ini.WriteInteger("A", "B", 2);
    FAIL() << "no error";
  } catch (const platform::IoError& e) {
    // The message is in English and holds the full path.
    EXPECT_EQ(std::string(e.what()), "Unable to write to " + name);
  }
  EXPECT_EQ(ReadText(name), "[A]\r\nB=1\r\n");
  EXPECT_EQ(ini.ReadInteger("A", "B", 0), 1);
  // The shell check passes only if the folder holds exactly one entry, so no temporary file is
  // left beside the ini file.
  EXPECT_EQ(std::system(("test $(ls '" + dir.Path() + "' | wc -l) -eq 1").c_str()), 0);
}

// The fields start at a known placement (state 0, at 10,20, 300 by 200, not resizable), so a test
// can tell which values a read changed.
class FakeWindow : public platform::WindowPlacement {
 public:
  int State() const override { return state; }
  void SetState(int v) override { state = v; }
  int Left() const override { return left; }
  int Top() const override { return top; }
  int Width() const override { return width; }
  int Height() const override { return height; }
  void SetLeft(int v) override { left = v; }
  void SetTop(int v) override { top = v; }
  void SetWidth(int v) override { width = v; }
  void SetHeight(int v) override { height = v; }
  bool Resizable() const override { return resizable; }
  int state = 0, left = 10, top = 20, width = 300, height = 200;
  bool resizable = false;
};

// A Windows editor saves the file with a UTF-8 byte-order mark before its first section.
TEST(IniStore, AByteOrderMarkBeforeTheFirstSectionIsPassedOver) {
  TempDir dir;
  WriteText(dir.File("p.ini"), "\xEF\xBB\xBF[Ports]\r\nCOM3=/dev/pts/7\r\n[RS232]\r\nPort=3\r\n");
  platform::TMIniFile ini(dir.File("p.ini"));
  // The mark is not taken into the section name, so [Ports] is found.
  EXPECT_EQ(ini.ReadValue("Ports", "COM3").value_or("<none>"), "/dev/pts/7");
  platform::PortTable table;
  // LoadBindings returns its warnings; an empty list means every line was taken.
  EXPECT_TRUE(table.LoadBindings(ini).empty());
  EXPECT_EQ(table.PathOf(3), "/dev/pts/7");
  // A write keeps the other keys; the mark does not come back.
  ini.WriteInteger("RS232", "Port", 4);
  EXPECT_EQ(ReadText(dir.File("p.ini")), "[Ports]\r\nCOM3=/dev/pts/7\r\n[RS232]\r\nPort=4\r\n");
}

// A [Ports] line that is not taken is said with its line, and its number stands for no port: never
// for the default device, which is not the one the user meant.
TEST(PortBindings, ALineNotTakenIsSaidAndItsNumberHasNoPort) {
  struct Case {
    const char* name;
    std::string line;     // the [Ports] section's line 2
    int number;           // the number it names
    std::string path;     // that number's path afterwards
    std::string warning;  // after "Файл FILE, строка 2: "; empty: none
  };
  // 4096 bytes, one over the 4095-byte limit; its first 4095 bytes make the longest path that is
  // taken.
  const std::string tooLong = "/" + std::string(4095, 'a');
  // A refused path leaves its number mapped to "", no port at all; a key that names no port leaves
  // COM1 at its default /dev/ttyACM0.
  const std::vector<Case> cases = {
      {"taken", "COM1=/dev/serial/by-id/usb-x", 1, "/dev/serial/by-id/usb-x", ""},
      {"key in other letter case", "com2=/dev/pts/4", 2, "/dev/pts/4", ""},
      {"at the longest", "COM1=" + tooLong.substr(0, 4095), 1, tooLong.substr(0, 4095), ""},
      {"relative", "COM1=ttyACM0", 1, "",
       "привязка COM1 не принята (путь не абсолютный), порт COM1 не используется."},
      {"empty", "COM1=", 1, "", "привязка COM1 не принята (путь пуст), порт COM1 не используется."},
      {"one byte too long", "COM1=" + tooLong, 1, "",
       "привязка COM1 не принята (путь длиннее 4095 байт), порт COM1 не используется."},
      {"no port number", "COM33=/dev/pts/4", 1, "/dev/ttyACM0",
       "ключ в разделе [Ports] не номер порта COM1…COM32 — строка не принята."},
      {"a leading zero", "COM01=/dev/pts/4", 1, "/dev/ttyACM0",
       "ключ в разделе [Ports] не номер порта COM1…COM32 — строка не принята."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir.File("pic32boot.ini");
    WriteText(path, "[Ports]\r\n" + c.line + "\r\n");
    platform::PortTable table;
    const std::vector<std::string> warnings = table.LoadBindings(platform::TMIniFile(path));
    EXPECT_EQ(table.PathOf(c.number), c.path);
    if (c.warning.empty()) {
      EXPECT_TRUE(warnings.empty());
    } else {
      EXPECT_EQ(warnings, std::vector<std::string>{"Файл " + path + ", строка 2: " + c.warning});
    }
  }
}

TEST(PortBindings, TheFirstBindingOfANumberHoldsAndASecondIsSaid) {
  TempDir dir;
  const std::string path = dir.File("pic32boot.ini");
  WriteText(path,
            "[Ports]\r\nCOM4=/dev/pts/1\r\n[RS232]\r\nPort=4\r\n[Ports]\r\nCOM4=/dev/pts/2\r\n");
  platform::PortTable table;
  EXPECT_EQ(table.LoadBindings(platform::TMIniFile(path)),
            std::vector<std::string>{"Файл " + path +
                                     ", строка 6: вторая привязка COM4 не принята, действует "
                                     "строка 2."});
  EXPECT_EQ(table.PathOf(4), "/dev/pts/1");
}

TEST(WindowPlacement, ReadClampsAndStopsWhereTheWindowSays) {
  struct Case {
    const char* name;
    const char* section;
    bool resizable;
    int state, left, top, width, height;
  } cases[] = {
      {"negative position", "State=0\r\nLeft=-50\r\nTop=-1\r\nWidth=-1\r\n", false, 0, 0, 0, 300,
       200},
      {"resizable clamps size", "Left=5\r\nTop=6\r\nWidth=-1\r\nHeight=-7\r\n", true, 0, 5, 6, 100,
       100},
      {"maximised reads nothing more", "State=2\r\nLeft=5\r\nTop=6\r\n", true, 2, 10, 20, 300, 200},
      {"unknown state counts as normal", "State=7\r\nLeft=5\r\n", false, 0, 5, 20, 300, 200},
      {"missing keys keep values", "", true, 0, 10, 20, 300, 200},
  };
  // Negative Left and Top clamp to 0. A window that is not resizable keeps its size, while a
  // resizable one turns negative sizes into 100. State 2 stops the read after State, and an
  // unknown state reads as 0 with the later keys still applied.
  TempDir dir;
  for (const auto& c : cases) {
    WriteText(dir.File("p.ini"), std::string("[MainWindow]\r\n") + c.section);
    platform::TMIniFile ini(dir.File("p.ini"));
    FakeWindow w;
    w.resizable = c.resizable;
    // The section name is given in lower case and still matches [MainWindow].
    ini.ReadWindowPlacement("mainwindow", w);
    EXPECT_EQ(w.state, c.state) << c.name;
    EXPECT_EQ(w.left, c.left) << c.name;
    EXPECT_EQ(w.top, c.top) << c.name;
    EXPECT_EQ(w.width, c.width) << c.name;
    EXPECT_EQ(w.height, c.height) << c.name;
  }
}

TEST(WindowPlacement, WriteStoresAllFiveKeysInOrder) {
  TempDir dir;
  platform::TMIniFile ini(dir.File("p.ini"));
  FakeWindow w;
  w.state = 1;
  w.left = -3;
  ini.WriteWindowPlacement("MainWindow", w);
  // The new file's line of one space stays first; the section follows with its keys in the order
  // State, Left, Top, Width, Height.
  EXPECT_EQ(ReadText(dir.File("p.ini")),
            " \r\n[MainWindow]\r\nState=1\r\nLeft=-3\r\nTop=20\r\nWidth=300\r\nHeight=200\r\n");
}

TEST(WholeFiles, AFailedWriteLeavesNoTemporaryFileBehind) {
  TempDir dir;
  ::mkdir(dir.File("target").c_str(), 0755);
  EXPECT_FALSE(platform::WriteFileWhole(dir.File("target"), std::string("abc")));
  // Anything left in the folder besides target fails this check.
  EXPECT_EQ(std::system(("test -z \"$(ls '" + dir.Path() + "' | grep -v '^target$')\"").c_str()),
            0);
}

TEST(TwoDigits, PadsToTwoDigits) {
  struct Case {
    uint16_t v;
    const char* text;
  } cases[] = {{0, "00"}, {7, "07"}, {10, "10"}, {2024, "2024"}, {65535, "65535"}};
  for (const auto& c : cases) EXPECT_EQ(platform::TwoDigits(c.v), c.text) << c.v;
}

TEST(Cp1251, BytesBecomeUtf8) {
  // Bytes below 0x80 pass through unchanged; higher ones map to Cyrillic letters and signs, as
  // 0xC0 to А and 0xB9 to №.
  EXPECT_EQ(platform::Cp1251ToUtf8('A'), "A");
  EXPECT_EQ(platform::Cp1251ToUtf8(0xC0), "А");
  EXPECT_EQ(platform::Cp1251ToUtf8(0xFF), "я");
  EXPECT_EQ(platform::Cp1251ToUtf8(0xA8), "Ё");
  EXPECT_EQ(platform::Cp1251ToUtf8(0xB9), "№");
}

}  // namespace

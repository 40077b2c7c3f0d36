// The transaction engine over the real QSerialPort handle against pic32boot-sim on a
// pseudo-terminal, in line mode 2 (RS485 with the request's echo).

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>

#include "../support/hex.h"
#include "DL_RS232.h"
#include "qt_platform.h"
#include "qt_serial_handle.h"
#include "scripted_ui.h"
#include "sim_process.h"
#include "temp_dir.h"

namespace {

// Sends identify, then pages 1 to 127 of 32 bytes each (4064 bytes), which must equal settings
// bytes 32 to 4095 of the simulator's dump, since page 0 is never asked for. The frame log must
// hold exactly these 128 requests, with no retries.
TEST(LinkAgainstSimulator, IdentifyAnd127PageReadsWithExactlyTheseRequestsOnTheWire) {
  TempDir dir;
  const QString log = dir.QtFile("frames.log");
  const QString dump = dir.QtFile("dump");
  // A power delay of 0 lets the simulator answer at once. --log names the frame file read below,
  // and --dump names the folder that holds settings.bin.
  SimProcess sim({"--power-delay", "0", "--log", log, "--dump", dump});
  ASSERT_FALSE(sim.PtyPath().empty());

  platform::QtSerialHandle serial;
  platform::SteadyClock clock;
  platform::QtMessageLoop messages;
  platform::SystemPriority priority;
  platform::ScriptedUi ui;  // nobody to ask: every question is answered No
  platform::PortTable ports;
  // Port number 1 is mapped to the pseudo-terminal, and the link picks this port up, as the
  // PortNumber assert checks.
  ports.Bind(1, sim.PtyPath());
  std::vector<uint8_t> image;
  {
    // The link lives in its own block, so it is gone before the simulator is stopped.
    dl::TDL_RS link(dl::LinkPlatform{serial, clock, messages, priority, ports, ui});
    ASSERT_EQ(link.PortNumber, 1);
    link.SetLineMode(2);
    link.SetActive(true);
    ASSERT_TRUE(link.PortOpen);
    link.SetBaudRate(19200);
    EXPECT_EQ(link.BaudRate, 19200u);
    link.ReplyTimeout = 100;

    // The identify reply carries the device type byte, 7, then the version word, 0x8102.
    link.Request(252, 1);
    EXPECT_EQ(link.GetByte(), 7);
    EXPECT_EQ(link.GetWord(), 0x8102);
    for (uint16_t page = 1; page <= 127; ++page) {
      link.BeginRequest(252, 5);
      link.PutWord(page);
      link.Transact();
      for (int i = 0; i < 32; ++i) image.push_back(link.GetByte());
    }
  }
  ASSERT_EQ(sim.Stop(), 0);

  QFile logFile(log);
  ASSERT_TRUE(logFile.open(QIODevice::ReadOnly));
  std::vector<std::string> sent;
  // Host-to-device lines carry the five-character marker " H>D ", and the hex frame follows
  // straight after it.
  for (const QByteArray& line : logFile.readAll().split('\n')) {
    const int at = line.indexOf(" H>D ");
    if (at >= 0) sent.push_back(line.mid(at + 5).toStdString());
  }
  // The page goes out as a word, low byte first, so page 3 becomes the data bytes 3, 0.
  std::vector<std::string> expected{Hex(BootRequest(1, {}))};
  for (int page = 1; page <= 127; ++page)
    expected.push_back(Hex(BootRequest(5, {uint8_t(page), 0})));
  EXPECT_EQ(sent, expected);

  QFile settings(dump + "/settings.bin");
  ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
  const QByteArray memory = settings.readAll();
  ASSERT_GE(memory.size(), 4096);
  EXPECT_EQ(image, std::vector<uint8_t>(memory.begin() + 32, memory.begin() + 4096));
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

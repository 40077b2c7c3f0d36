// The firmware loaders for device addresses 240 and 241, against the simulated loader devices
// in-process on the virtual clock, with a scripted user.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "../support/hex.h"
#include "../support/hostile_files.h"
#include "../support/in_process_device.h"
#include "link_fixture.h"
#include "temp_dir.h"

namespace {

using dl::LoaderOutcome;

const std::string kCannotSetBaud = "RS232. Не могу установить нужную скорость обмена.";
const std::string kWaitOnly = "Включите ТОЛЬКО нужное устройство...";
const std::string kWait = "Включите устройство...";
const std::string kIdentifying = "Определение типа микроконтроллера...";
const std::string kWrongMcu = "В устройстве неверный микроконтроллер.";
const std::string kTooLong = "Что-то длинновата программка-то.";
const std::string kErasing = "Очистка устройства...";
const std::string kLoading = "Загрузка программы...";
const std::string kDone = "Загрузка окончена.";

constexpr double kClock4800 = 7372800;   // the 240 loader then runs at 4800 baud
constexpr double kClock9600 = 14745600;  // ... and here at 9600 baud
const Bytes kId241{0xA1, 0xB2, 0xC3, 0xD4, 0xE5, 0xF6};
// The reply time the link holds before a loader call; no loader command uses it, so every request
// waits the time the loader itself sets.
constexpr uint16_t kReplyTimeBefore = 250;

// Bytes that differ from block to block and from their neighbours.
Bytes Pattern(size_t size) {
  Bytes bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + i / 256 + 1);
  return bytes;
}

Bytes Slice(const Bytes& bytes, size_t from, size_t count) {
  return Bytes(bytes.begin() + from, bytes.begin() + from + count);
}

Bytes Cat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A request frame for a loader.
Bytes LoaderRequest(uint8_t address, uint8_t command, const Bytes& data = {}) {
  return MakeFrame(Cat({address, 0x01, 0x00, command}, data));
}

Bytes FromHex(const std::string& text) {
  std::istringstream in(text);
  Bytes bytes;
  unsigned value = 0;
  while (in >> std::hex >> value) bytes.push_back(static_cast<uint8_t>(value));
  return bytes;
}

// A message loop that runs a test's action each time the link lets messages be handled.
struct HookLoop : platform::MessageLoop {
  std::function<void()> action;
  void ProcessMessages() override {
    if (action) action();
  }
};

class LoaderTest : public LinkFixture {
 protected:
  // A loader device at `address` reporting `type` on port 1, and the link as the program keeps it
  // between steps: 19200 baud, the port closed (240) or open (241); its reply time is
  // kReplyTimeBefore.
  void MakeDevice(uint8_t address, uint16_t type, uint8_t variant = 3, uint8_t lineMode = 2) {
    serial.Line(platform::DefaultPortPath(1));
    link = std::make_unique<dl::TDL_RS>(dl::LinkPlatform{serial, clock, loop, priority, ports, ui});
    sim::DeviceOptions options;
    options.powerDelayMs = 0;
    options.echo = lineMode == 2;
    options.loader.address = address;
    options.loader.typeCode = type;
    options.loader.variant = variant;
    std::copy(kId241.begin(), kId241.end(), options.loader.id.begin());
    device = std::make_unique<InProcessDevice>(LineOf(1), options);
    LineOf(1).refusedBaudRates.clear();
    link->SetLineMode(lineMode);
    link->SetActive(true);
    link->SetBaudRate(19200);
    link->ReplyTimeout = kReplyTimeBefore;
    if (address == 240) link->SetActive(false);
    ui.onProgress = [this](platform::ScriptedProgress& p) { progress = &p; };
  }

  void AddFault(const std::string& text) {
    std::string error;
    const auto rule = sim::ParseFault(text, error);
    ASSERT_TRUE(rule) << text << ": " << error;
    device->device.AddFault(*rule);
  }

  std::string WriteFile(const Bytes& bytes, const std::string& name = "image.bin") {
    const std::string path = dir_.File(name);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return path;
  }

  LoaderOutcome Load240(const Bytes& image, bool check = true, uint16_t expected = 663,
                        double clockHz = kClock4800) {
    return link->RunLoader240(WriteFile(image), check, clockHz, expected);
  }
  LoaderOutcome Load241(const Bytes& image, bool check = true, uint16_t expected = 65,
                        uint8_t variant = 3) {
    return link->RunLoader241(WriteFile(image), check, expected, variant);
  }

  // The frames the device got, in order.
  std::vector<Bytes> Frames() const {
    std::vector<Bytes> frames;
    for (const std::string& text : device->HostFrames()) frames.push_back(FromHex(text));
    return frames;
  }
  // Their command bytes.
  std::vector<int> Commands() const {
    std::vector<int> commands;
    for (const Bytes& f : Frames()) commands.push_back(f.size() > 4 ? f[4] : -1);
    return commands;
  }
  // The virtual ticks at which the device got the frames of command `command`.
  std::vector<uint32_t> TicksOf(uint8_t command) const {
    std::vector<uint32_t> ticks;
    for (const std::string& line : device->log) {
      const auto at = line.find(" H>D ");
      if (at == std::string::npos) continue;
      const Bytes frame = FromHex(line.substr(at + 5));
      if (frame.size() > 4 && frame[4] == command) ticks.push_back(std::stoul(line.substr(0, at)));
    }
    return ticks;
  }

  // What every way out after the file is read puts back.
  void ExpectSettingsBack() {
    EXPECT_EQ(link->BaudRate, 19200u);
    EXPECT_EQ(LineOf(1).settings.baudRate, 19200u);
    EXPECT_EQ(link->ReplyTimeout, kReplyTimeBefore);
    EXPECT_EQ(ui.liveProgress, nullptr);
  }

  HookLoop loop;
  std::unique_ptr<InProcessDevice> device;
  platform::ScriptedProgress* progress = nullptr;  // the loader's progress window, while it lives
  TempDir dir_;
};

TEST_F(LoaderTest, Loader240With300BytesOfType663SendsOneBlockAndLeavesTheLast44Bytes) {
  MakeDevice(240, 663);
  const Bytes image = Pattern(300);
  EXPECT_EQ(Load240(image), LoaderOutcome::kDone);

  const std::vector<Bytes> expected{
      LoaderRequest(240, 1),
      LoaderRequest(240, 2),
      LoaderRequest(240, 10, Cat({0}, Slice(image, 0, 128))),
      LoaderRequest(240, 10, Cat({1}, Slice(image, 128, 128))),
      LoaderRequest(240, 20, {0x00, 0x00, 0x00}),
      LoaderRequest(240, 6),
  };
  EXPECT_EQ(Frames(), expected);
  EXPECT_EQ(device->device.LoaderState().Image(), Slice(image, 0, 256));
  EXPECT_EQ(ui.shown, std::vector<std::string>{"info: " + kDone});
  ASSERT_EQ(ui.progressCount, 1);
  // The line ran at 4800 baud during the upload; the port stays open afterwards.
  EXPECT_NE(std::find(LineOf(1).events.begin(), LineOf(1).events.end(), "settings 4800 8 0 2"),
            LineOf(1).events.end());
  EXPECT_TRUE(link->PortOpen);
  ExpectSettingsBack();
}

TEST_F(LoaderTest, ProgressWindowShowsEachStageAndTheGaugeOnlyWhileLoading) {
  MakeDevice(240, 663);
  std::vector<std::pair<std::string, bool>> seen;  // label and gauge visibility, as they change
  loop.action = [&] {
    if (progress && (seen.empty() || seen.back().first != progress->label)) {
      seen.emplace_back(progress->label, progress->gaugeVisible);
    }
  };
  EXPECT_EQ(Load240(Pattern(512)), LoaderOutcome::kDone);
  const std::vector<std::pair<std::string, bool>> expected{
      {kWaitOnly, false}, {kErasing, false}, {kLoading, true}};
  EXPECT_EQ(seen, expected);
  // "Определение..." stands between the answer and the erase, with no request of its own.
  EXPECT_EQ(ui.lastProgress.labels,
            (std::vector<std::string>{kWaitOnly, kIdentifying, kErasing, kLoading}));
  EXPECT_TRUE(ui.lastProgress.cancelVisible);
  EXPECT_EQ(ui.progressCount, 1);
}

TEST_F(LoaderTest, WaitTextFollowsTheLineMode) {
  struct Case {
    uint8_t mode;
    std::string text;
  } cases[] = {{0, kWait}, {1, kWait}, {2, kWaitOnly}};
  for (const Case& c : cases) {
    MakeDevice(240, 663, 3, c.mode);
    AddFault("drop:cmd=1");
    ui.onProgress = [](platform::ScriptedProgress& p) { p.cancelled = true; };
    EXPECT_EQ(Load240(Pattern(256)), LoaderOutcome::kCancelled) << int{c.mode};
    EXPECT_EQ(ui.lastProgress.labels, std::vector<std::string>{c.text}) << int{c.mode};
  }
}

TEST_F(LoaderTest, ImageShorterThanOneBlockSendsIdentifyEraseAndFinishOnly) {
  MakeDevice(240, 663);
  EXPECT_EQ(Load240(Pattern(255)), LoaderOutcome::kDone);
  EXPECT_EQ(Commands(), (std::vector<int>{1, 2, 6}));
  EXPECT_EQ(ui.shown, std::vector<std::string>{"info: " + kDone});
  EXPECT_TRUE(device->device.LoaderState().Image().empty());
  ExpectSettingsBack();
}

TEST_F(LoaderTest, LargestImageOfType663IsTakenAndOneByteMoreRefused) {
  MakeDevice(240, 663);
  const Bytes largest = Pattern(126976);
  EXPECT_EQ(Load240(largest), LoaderOutcome::kDone);
  EXPECT_EQ(device->device.LoaderState().Image(), largest);
  const std::vector<Bytes> frames = Frames();
  ASSERT_GE(frames.size(), 2u);
  // Block 496 lies at 126720 = 1EF00: the word EF00, then the byte 01.
  EXPECT_EQ(frames[frames.size() - 2], LoaderRequest(240, 20, {0x00, 0xEF, 0x01}));

  MakeDevice(240, 663);
  EXPECT_EQ(Load240(Pattern(126977)), LoaderOutcome::kFileRefused);
  EXPECT_EQ(ui.shown.back(), "error: " + kTooLong);
  EXPECT_EQ(Commands(), std::vector<int>{1});
  ExpectSettingsBack();
}

TEST_F(LoaderTest, TypeCodeNotExpectedOrWithoutGeometryIsRefused) {
  struct Case {
    uint16_t deviceType;
    bool check;
    uint16_t expected;
    LoaderOutcome outcome;
  } cases[] = {
      {700, false, 663, LoaderOutcome::kWrongDevice},  // no geometry, whatever the flag says
      {700, true, 700, LoaderOutcome::kWrongDevice},
      {916, true, 663, LoaderOutcome::kWrongDevice},
      {916, false, 663, LoaderOutcome::kDone},  // not checked, and 916 has a geometry
  };
  for (const Case& c : cases) {
    MakeDevice(240, c.deviceType);
    ui.shown.clear();
    EXPECT_EQ(Load240(Pattern(128), c.check, c.expected), c.outcome) << c.deviceType;
    if (c.outcome == LoaderOutcome::kWrongDevice) {
      EXPECT_EQ(ui.shown, std::vector<std::string>{"error: " + kWrongMcu}) << c.deviceType;
      EXPECT_EQ(Commands(), std::vector<int>{1}) << c.deviceType;
    } else {
      EXPECT_EQ(ui.shown, std::vector<std::string>{"info: " + kDone}) << c.deviceType;
    }
    ExpectSettingsBack();
  }
}

TEST_F(LoaderTest, EachTypeCodeSendsItsBlocksInItsChunks) {
  struct Case {
    uint16_t type;
    size_t block;
    size_t chunk;
  } cases[] = {
      {663, 256, 128}, {916, 128, 128}, {1172, 128, 128}, {2195, 64, 64}, {7829, 128, 128}};
  for (const Case& c : cases) {
    MakeDevice(240, c.type);
    const Bytes image = Pattern(2 * c.block + 10);
    EXPECT_EQ(Load240(image, true, c.type), LoaderOutcome::kDone) << c.type;
    std::vector<Bytes> expected{LoaderRequest(240, 1), LoaderRequest(240, 2)};
    for (size_t b = 0; b < 2; ++b) {
      for (size_t k = 0; k < c.block / c.chunk; ++k) {
        expected.push_back(LoaderRequest(
            240, 10,
            Cat({static_cast<uint8_t>(k)}, Slice(image, b * c.block + k * c.chunk, c.chunk))));
      }
      const size_t address = b * c.block;
      expected.push_back(LoaderRequest(
          240, 20, {static_cast<uint8_t>(address), static_cast<uint8_t>(address >> 8), 0x00}));
    }
    expected.push_back(LoaderRequest(240, 6));
    EXPECT_EQ(Frames(), expected) << c.type;
  }
}

TEST_F(LoaderTest, Block3OfType663IsAddressedWithTheWord512AndTheByte0) {
  MakeDevice(240, 663);
  EXPECT_EQ(Load240(Pattern(3 * 256)), LoaderOutcome::kDone);
  std::vector<Bytes> programs;
  for (const Bytes& f : Frames()) {
    if (f[4] == 20) programs.push_back(Slice(f, 5, 3));
  }
  EXPECT_EQ(programs,
            (std::vector<Bytes>{{0x00, 0x00, 0x00}, {0x00, 0x01, 0x00}, {0x00, 0x02, 0x00}}));
}

TEST_F(LoaderTest, EightBlocksMoveTheGaugeWithHalvesToEven) {
  MakeDevice(240, 663);
  EXPECT_EQ(Load240(Pattern(8 * 256)), LoaderOutcome::kDone);
  EXPECT_EQ(ui.lastProgress.progress, (std::vector<int>{12, 25, 38, 50, 62, 75, 88, 100}));
}

TEST_F(LoaderTest, EachCommandWaitsItsOwnReplyTime) {
  // At 9600 baud the allowance is 1 ms per request byte before the checksum. A dropped reply
  // costs the whole first-byte wait, its last millisecond and the 50 ms pause before the next
  // attempt: that is the gap between the device's first two frames of the command.
  struct Case {
    uint8_t command;
    uint32_t waitMs;  // reply time + allowance
    LoaderOutcome outcome;
  } cases[] = {
      {1, 100 + 5, LoaderOutcome::kDone},
      {2, 4000 + 5, LoaderOutcome::kDone},
      {10, 500 + 134, LoaderOutcome::kDone},
      {20, 800 + 8, LoaderOutcome::kDone},
      // The device left its loader with the first Finish, so the later attempts go unanswered.
      {6, 100 + 5, LoaderOutcome::kLinkFailed},
  };
  for (const Case& c : cases) {
    MakeDevice(240, 663, 3, 0);
    AddFault("drop:cmd=" + std::to_string(c.command) + ":count=2");
    EXPECT_EQ(Load240(Pattern(256), true, 663, kClock9600), c.outcome) << int{c.command};
    const std::vector<uint32_t> ticks = TicksOf(c.command);
    ASSERT_GE(ticks.size(), 3u) << int{c.command};
    EXPECT_EQ(ticks[1] - ticks[0], c.waitMs + 1 + 50) << int{c.command};
    ExpectSettingsBack();
  }
}

TEST_F(LoaderTest, FailedRequestOf240ShowsItsErrorAndStops) {
  struct Case {
    uint8_t command;
    std::vector<int> commands;
  } cases[] = {
      {2, {1, 2, 2, 2}},
      {10, {1, 2, 10, 10, 10}},
      {20, {1, 2, 10, 10, 20, 20, 20}},
      {6, {1, 2, 10, 10, 20, 6, 6, 6}},
  };
  for (const Case& c : cases) {
    MakeDevice(240, 663);
    ui.shown.clear();
    AddFault("drop:cmd=" + std::to_string(c.command));
    EXPECT_EQ(Load240(Pattern(256)), LoaderOutcome::kLinkFailed) << int{c.command};
    EXPECT_EQ(ui.shown, std::vector<std::string>{"error: " + kNoLink}) << int{c.command};
    EXPECT_EQ(Commands(), c.commands) << int{c.command};
    ExpectSettingsBack();
  }
}

TEST_F(LoaderTest, TheWaitRepeatsIdentifyUntilTheLoaderAnswers) {
  MakeDevice(240, 663);
  AddFault("drop:cmd=1:count=7");  // the user switches the device on late
  EXPECT_EQ(Load240(Pattern(256)), LoaderOutcome::kDone);
  EXPECT_EQ(TicksOf(1).size(), 8u);
  EXPECT_EQ(ui.shown, std::vector<std::string>{"info: " + kDone});
}

TEST_F(LoaderTest, CancelDuringTheWaitEndsSilently) {
  MakeDevice(240, 663);
  AddFault("drop:cmd=1");
  ui.onProgress = [](platform::ScriptedProgress& p) { p.cancelled = true; };
  EXPECT_EQ(Load240(Pattern(256)), LoaderOutcome::kCancelled);
  EXPECT_TRUE(ui.shown.empty());
  EXPECT_EQ(Commands(), (std::vector<int>{1, 1, 1}));  // one request with its three attempts
  ExpectSettingsBack();
}

TEST_F(LoaderTest, CancelBetweenBlocksEndsAfterTheBlockUnderWay) {
  MakeDevice(240, 663);
  loop.action = [&] {
    // Pressed while the first chunk of block 1 is under way.
    if (progress && Commands().size() == 3) progress->cancelled = true;
  };
  EXPECT_EQ(Load240(Pattern(3 * 256)), LoaderOutcome::kCancelled);
  EXPECT_EQ(Commands(), (std::vector<int>{1, 2, 10, 10, 20}));
  EXPECT_TRUE(ui.shown.empty());
  ExpectSettingsBack();
}

TEST_F(LoaderTest, MissingFileIsNamedAndNothingIsSent) {
  MakeDevice(240, 663);
  const std::string name = dir_.File("none.bin");
  EXPECT_EQ(link->RunLoader240(name, true, kClock4800, 663), LoaderOutcome::kFileRefused);
  EXPECT_EQ(ui.shown, std::vector<std::string>{"error: Не могу найти файл " + name + "."});
  EXPECT_TRUE(Frames().empty());
  EXPECT_EQ(ui.progressCount, 0);
  ExpectSettingsBack();

  // The 241 loader leaves the port at its own speed on this way out.
  MakeDevice(241, 65);
  EXPECT_EQ(link->RunLoader241(name, true, 65, 3), LoaderOutcome::kFileRefused);
  EXPECT_EQ(ui.shown.back(), "error: Не могу найти файл " + name + ".");
  EXPECT_TRUE(Frames().empty());
  EXPECT_EQ(link->BaudRate, 115200u);
}

TEST_F(LoaderTest, FileThatIsNoImageIsRefusedByNameBeforeAnythingIsSent) {
  // Each is refused on what the file is, without waiting on it or reading it: a folder, a FIFO
  // that no one writes, and sparse files one byte over each loader's cap (the longest image its
  // 24-bit block addresses reach, and less than a block behind it).
  struct Case {
    uint8_t address;
    std::string name;
    std::function<bool(const std::string&)> make;
    std::string reason;
  };
  const uint64_t over240 = dl::kLoader240ImageMaxBytes + 1;
  const uint64_t over241 = dl::kLoader241ImageMaxBytes + 1;
  const std::vector<Case> cases = {
      {240, "folder.bin", [](const std::string& p) { return std::filesystem::create_directory(p); },
       "это папка, а не файл"},
      {240, "fifo.bin", MakeFifo, kFifoText},
      {241, "fifo.bin", MakeFifo, kFifoText},
      {240, "sparse240.bin", [over240](const std::string& p) { return MakeSparseFile(p, over240); },
       OverCapText(16777472, 16777471)},
      {241, "sparse241.bin", [over241](const std::string& p) { return MakeSparseFile(p, over241); },
       OverCapText(25167360, 25167359)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.address) + " " + c.name);
    const std::string path = dir_.File(c.name);
    if (!std::filesystem::exists(path)) {
      ASSERT_TRUE(c.make(path));
    }
    MakeDevice(c.address, c.address == 240 ? 663 : 65);
    ui.shown.clear();
    const LoaderOutcome outcome = c.address == 240 ? link->RunLoader240(path, true, kClock4800, 663)
                                                   : link->RunLoader241(path, true, 65, 3);
    EXPECT_EQ(outcome, LoaderOutcome::kFileRefused);
    EXPECT_EQ(ui.shown, std::vector<std::string>{"error: Не могу прочитать файл " + path + " (" +
                                                 c.reason + ")."});
    EXPECT_TRUE(Frames().empty());
    EXPECT_EQ(ui.progressCount, 0);
    // The 240 loader puts its speed back; the 241 loader stays at its own, as for a missing file.
    EXPECT_EQ(link->BaudRate, c.address == 240 ? 19200u : 115200u);
  }
}

TEST_F(LoaderTest, EmptyNameEndsAtOnceWithoutAWord) {
  MakeDevice(240, 663);
  EXPECT_EQ(link->RunLoader240("", true, kClock4800, 663), LoaderOutcome::kFileRefused);
  EXPECT_TRUE(ui.shown.empty());
  EXPECT_EQ(ui.progressCount, 0);
  EXPECT_TRUE(link->PortOpen);
  EXPECT_EQ(link->BaudRate, 4800u);  // the port stays at the loader's speed

  MakeDevice(241, 65);
  EXPECT_EQ(link->RunLoader241("", true, 65, 3), LoaderOutcome::kFileRefused);
  EXPECT_TRUE(ui.shown.empty());
  EXPECT_EQ(link->BaudRate, 115200u);
  EXPECT_TRUE(Frames().empty());
}

TEST_F(LoaderTest, LoaderSpeedFollowsTheClockWithHalvesToEven) {
  struct Case {
    double clockHz;
    uint32_t baud;
  } cases[] = {
      {7372800, 4800},
      {4 * 7372800.0, 19200},
      {20000000, 13021},            // 13020.83
      {7372800.0 * 2.5 / 4800, 2},  // 2.5 goes to 2
      {7372800.0 * 3.5 / 4800, 4},  // 3.5 goes to 4
  };
  for (const Case& c : cases) EXPECT_EQ(dl::LoaderBaudRate(c.clockHz), c.baud) << c.clockHz;
  for (double bad : {0.0, -7372800.0, 7372800.0 * 0.4 / 4800, std::nan(""), 1e300}) {
    EXPECT_EQ(dl::LoaderBaudRate(bad), std::nullopt) << bad;
  }
}

TEST_F(LoaderTest, RefusedSpeedIsReportedAndNothingIsSent) {
  struct Case {
    double clockHz;
    bool refusedByPort;
  } cases[] = {{kClock4800, true}, {0, false}, {-1, false}, {std::nan(""), false}};
  for (const Case& c : cases) {
    MakeDevice(240, 663);
    if (c.refusedByPort) LineOf(1).refusedBaudRates = {4800};
    ui.shown.clear();
    EXPECT_EQ(Load240(Pattern(256), true, 663, c.clockHz), LoaderOutcome::kLinkFailed) << c.clockHz;
    EXPECT_EQ(ui.shown, std::vector<std::string>{"error: " + kCannotSetBaud}) << c.clockHz;
    EXPECT_TRUE(Frames().empty()) << c.clockHz;
    EXPECT_EQ(ui.progressCount, 0);
    EXPECT_EQ(link->BaudRate, 19200u) << c.clockHz;
    EXPECT_EQ(LineOf(1).settings.baudRate, 19200u) << c.clockHz;
  }
}

TEST_F(LoaderTest, Loader241Sends4608BytesAsBlocks1And3WithTheDevicesSixBytesInFront) {
  MakeDevice(241, 65);
  const Bytes image = Pattern(4608);
  EXPECT_EQ(Load241(image), LoaderOutcome::kDone);

  Bytes sent = image;
  std::copy(kId241.begin(), kId241.end(), sent.begin());
  std::vector<Bytes> expected{LoaderRequest(241, 1)};
  for (size_t b : {0, 2}) {
    for (uint8_t k = 0; k < 12; ++k) {
      expected.push_back(LoaderRequest(241, 10, Cat({k}, Slice(sent, b * 1536 + k * 128, 128))));
    }
    expected.push_back(LoaderRequest(241, 20, {0x00, static_cast<uint8_t>(b * 4), 0x00}));
  }
  expected.push_back(LoaderRequest(241, 6));
  EXPECT_EQ(Frames(), expected);
  EXPECT_EQ(ui.lastProgress.progress, (std::vector<int>{33, 100}));  // block 2 leaves it
  EXPECT_EQ(ui.shown, std::vector<std::string>{"info: " + kDone});
  EXPECT_NE(std::find(LineOf(1).events.begin(), LineOf(1).events.end(), "settings 115200 8 0 2"),
            LineOf(1).events.end());

  // The device holds block 1 with its own six bytes in front, and block 3 where it belongs.
  Bytes flash = Slice(sent, 0, 1536);
  flash.resize(3072, 0xFF);
  flash = Cat(flash, Slice(sent, 3072, 1536));
  EXPECT_EQ(device->device.LoaderState().Image(), flash);
  ExpectSettingsBack();
}

TEST_F(LoaderTest, Loader241EndsWithTheSuccessTextWhenFinishIsNeverAnswered) {
  MakeDevice(241, 65);
  AddFault("drop:cmd=6");
  EXPECT_EQ(Load241(Pattern(1536)), LoaderOutcome::kDone);
  EXPECT_EQ(ui.shown, std::vector<std::string>{"info: " + kDone});
  EXPECT_EQ(TicksOf(6).size(), 3u);
  ExpectSettingsBack();
}

TEST_F(LoaderTest, Loader241ChecksTypeVariantAndType65) {
  struct Case {
    uint16_t deviceType;
    uint8_t deviceVariant;
    bool check;
    uint16_t expectedType;
    uint8_t expectedVariant;
    LoaderOutcome outcome;
  } cases[] = {
      {65, 3, true, 65, 3, LoaderOutcome::kDone},
      {65, 4, true, 65, 3, LoaderOutcome::kWrongDevice},
      {66, 3, true, 65, 3, LoaderOutcome::kWrongDevice},
      {66, 3, true, 66, 3, LoaderOutcome::kWrongDevice},  // checked, only 65 is taken
      {66, 9, false, 65, 3, LoaderOutcome::kDone},        // not checked: anything goes
  };
  for (const Case& c : cases) {
    MakeDevice(241, c.deviceType, c.deviceVariant);
    ui.shown.clear();
    EXPECT_EQ(Load241(Pattern(1536), c.check, c.expectedType, c.expectedVariant), c.outcome)
        << c.deviceType << "/" << int{c.deviceVariant};
    const std::string shown =
        c.outcome == LoaderOutcome::kDone ? "info: " + kDone : "error: " + kWrongMcu;
    EXPECT_EQ(ui.shown, std::vector<std::string>{shown}) << c.deviceType;
    ExpectSettingsBack();
  }
}

TEST_F(LoaderTest, Loader241FailedBlockShowsItsErrorAndStops) {
  MakeDevice(241, 65);
  AddFault("drop:cmd=20");
  EXPECT_EQ(Load241(Pattern(3 * 1536)), LoaderOutcome::kLinkFailed);
  EXPECT_EQ(ui.shown, std::vector<std::string>{"error: " + kNoLink});
  EXPECT_EQ(TicksOf(20).size(), 3u);
  EXPECT_TRUE(TicksOf(6).empty());
  ExpectSettingsBack();
}

TEST_F(LoaderTest, Loader241ImageShorterThanSixBytesTakesOnlyWhatFits) {
  MakeDevice(241, 65);
  EXPECT_EQ(Load241(Pattern(4)), LoaderOutcome::kDone);
  EXPECT_EQ(Commands(), (std::vector<int>{1, 6}));
}

TEST_F(LoaderTest, Loader241TakesTheLongestImageItsBlockAddressesReach) {
  // Command 20 carries 24 address bits, 1024 per block: 16384 blocks and a part block are read;
  // one block more would land on block 1 and is refused as the file it is (see above).
  MakeDevice(241, 65);
  const std::string path = dir_.File("longest.bin");
  ASSERT_TRUE(MakeSparseFile(path, dl::kLoader241ImageMaxBytes));
  ui.onProgress = [](platform::ScriptedProgress& p) { p.cancelled = true; };
  EXPECT_EQ(link->RunLoader241(path, true, 65, 3), LoaderOutcome::kCancelled);
  EXPECT_EQ(dl::kLoader241ImageMaxBytes, 16384u * 1536 + 1535);
  EXPECT_TRUE(ui.shown.empty());
}

TEST_F(LoaderTest, Loader241TakesAtMost16384BlocksSinceBlock16385WouldLandOnBlock1) {
  // Command 20 carries 24 address bits, 1024 per block; a remainder is not sent.
  struct Case {
    uint64_t imageBytes;
    bool fits;
  } cases[] = {{16384 * 1536 + 1535, true}, {16385 * 1536, false}};
  for (const Case& c : cases)
    EXPECT_EQ(dl::Loader241ImageFits(c.imageBytes), c.fits) << c.imageBytes;
}

// Cancel is looked at before each block, block 2 included, although block 2 is never sent: a
// Cancel during block 1 of two blocks ends the upload there, without Finish or a message.
TEST_F(LoaderTest, Loader241SeesCancelBeforeSkippingBlock2) {
  MakeDevice(241, 65);
  loop.action = [&] {
    // Pressed while the first chunk of block 1 is under way.
    if (progress && Commands().size() == 2) progress->cancelled = true;
  };
  EXPECT_EQ(Load241(Pattern(2 * 1536)), LoaderOutcome::kCancelled);
  std::vector<int> commands{1};
  commands.insert(commands.end(), 12, 10);
  commands.push_back(20);
  EXPECT_EQ(Commands(), commands);
  EXPECT_TRUE(ui.shown.empty());
  ExpectSettingsBack();
}

// The 241 loader works on the port as it finds it: an open one is used without being reopened,
// and a closed one stays closed (nothing is sent; the wait ends with Cancel).
TEST_F(LoaderTest, Loader241NeverOpensThePort) {
  struct Case {
    bool openBefore;
    LoaderOutcome outcome;
    size_t frames;
  } cases[] = {{true, LoaderOutcome::kDone, 1 + 12 + 1 + 1}, {false, LoaderOutcome::kCancelled, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.openBefore ? "open" : "closed");
    MakeDevice(241, 65);
    if (!c.openBefore) {
      link->SetActive(false);
      ui.onProgress = [](platform::ScriptedProgress& p) { p.cancelled = true; };
    }
    const int opened = serial.openCount;
    const size_t events = LineOf(1).events.size();
    EXPECT_EQ(Load241(Pattern(1536)), c.outcome);
    EXPECT_EQ(serial.openCount, opened);
    const std::vector<std::string> during(LineOf(1).events.begin() + static_cast<long>(events),
                                          LineOf(1).events.end());
    EXPECT_EQ(std::count(during.begin(), during.end(), "close"), 0);
    EXPECT_EQ(serial.IsOpen(), c.openBefore);
    EXPECT_EQ(Frames().size(), c.frames);
  }
}

TEST_F(LoaderTest, IdentifyReplyTooShortForItsFieldsIsAnExchangeError) {
  MakeDevice(240, 663, 3, 0);
  LineOf(1).onWrite = [this](const Bytes&, uint32_t tick) {
    LineOf(1).Deliver(MakeFrame({240, 0x01, 0x00, 0x01, 0x03}), tick + 1);  // no type code
  };
  EXPECT_EQ(Load240(Pattern(256)), LoaderOutcome::kLinkFailed);
  EXPECT_EQ(ui.shown, std::vector<std::string>{"error: RS232. Ошибка обмена.(6)"});
  ExpectSettingsBack();
}

TEST_F(LoaderTest, VirtualOperationsRunTheLoaders) {
  MakeDevice(240, 663);
  dl::TDLBaseInterface& base = *link;
  base.LoadFirmware240(WriteFile(Pattern(256)), true, kClock4800, 663);
  EXPECT_EQ(ui.shown, std::vector<std::string>{"info: " + kDone});

  MakeDevice(241, 65);
  dl::TDLBaseInterface& base241 = *link;
  ui.shown.clear();
  base241.LoadFirmware241(WriteFile(Pattern(1536)), true, 65, 3);
  EXPECT_EQ(ui.shown, std::vector<std::string>{"info: " + kDone});
  EXPECT_EQ(device->device.LoaderState().ProgrammedAddresses(), std::vector<uint32_t>{0});
}

}  // namespace

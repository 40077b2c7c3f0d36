// The settings restore against the simulated device (seven factory entries from address 128 on,
// lengths 36, 74, 100, 260, 52, 148, 420; FatVersion 0101; DeviceVersion 8102).

#include "restore.h"

#include <cstdint>
#include <functional>

#include "boot_fixture.h"
#include "link_error.h"
#include "settings_file.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Runs boot::Restore against the simulated device and checks the result. Each test may first edit
// the device's settings memory or a file image, then queues a confirmation answer and a file
// choice and runs the step. It then checks the outcome, the messages shown, the frames sent per
// command (1 Identify, 5 page read, 12 prepare region, 4 chunk, 7 store), the device memory, and
// that the port is closed and progress is gone. The fake UI uses the queued answers in order, so
// they must be pushed before each call.
constexpr char kConfirm[] =
    "confirm: Отключите МК от USB. Подождите 5 секунд, вновь подключите и через 10 секунд нажмите "
    "кнопку \"Yes\".";
constexpr char kWritten[] = "info: Настройки записаны в МК";
constexpr char kDamaged[] = "error: Файл настроек повреждён или не подходит к устройству.";

// Little-endian 16-bit store.
void PutWord(Bytes& bytes, size_t at, uint16_t value) {
  bytes[at] = static_cast<uint8_t>(value);
  bytes[at + 1] = static_cast<uint8_t>(value >> 8);
}

// Stores 32 bits through uint32_t, so a negative count becomes its two's-complement bytes: -1
// becomes FF FF FF FF, and INT32_MIN becomes 00 00 00 80.
void PutCount(Bytes& bytes, size_t at, int32_t count) {
  for (int i = 0; i < 4; ++i)
    bytes[at + static_cast<size_t>(i)] =
        static_cast<uint8_t>(static_cast<uint32_t>(count) >> (8 * i));
}

class RestoreTest : public StepFixture {
 protected:
  // Each test starts from a default device; the looping tests call MakeDevice again so that memory
  // and frame logs start fresh for each case.
  void SetUp() override { MakeDevice(); }

  // The device's settings memory as image (addresses 32 on), to start a file from.
  Bytes DeviceImage() {
    const Bytes& memory = device->device.SettingsMemory();
    // Index 0 of the result is address 32, so the table starts at index 0.
    return Bytes(memory.begin() + 32, memory.begin() + 4096);
  }
  // Sets the table of entries in settings memory (device) or in an image (file): count and pairs
  // from entry 1.
  static void SetFat(Bytes& bytes, size_t fatAt, int32_t count,
                     const std::vector<std::pair<uint16_t, uint16_t>>& entries) {
    // The count fills fatAt..fatAt+3, so entry 1 (i = 0) sits at fatAt+4 (address) and fatAt+6
    // (length).
    PutCount(bytes, fatAt, count);
    for (size_t i = 0; i < entries.size(); ++i) {
      PutWord(bytes, fatAt + 4 * (i + 1), entries[i].first);
      PutWord(bytes, fatAt + 4 * (i + 1) + 2, entries[i].second);
    }
  }
  void SetDeviceFat(int32_t count, const std::vector<std::pair<uint16_t, uint16_t>>& entries) {
    SetFat(device->device.SettingsMemory(), 32, count, entries);
  }

  boot::StepReport Restore(const Bytes& image, uint16_t version = 0x8102, bool yes = true) {
    // With yes false no answer is queued, and the confirmation is refused.
    if (yes) ui.confirmations.push_back(platform::kAnswerYes);
    ui.fileChoices.push_back(WriteFile("settings.brev", boot::BuildSettingsFile(version, image)));
    return boot::Restore(*env);
  }
  void ExpectCleanedUp() {
    EXPECT_FALSE(serial.IsOpen());
    EXPECT_EQ(ui.liveProgress, nullptr);
  }
  bool NothingWritten() {
    // True when no prepare (12), chunk (4) or store (7) request was sent.
    return FramesOf(12).empty() && FramesOf(4).empty() && FramesOf(7).empty();
  }
};

TEST_F(RestoreTest, WritesEveryEntryBackAndTheDeviceResealsThem) {
  // A backup whose entries differ from what the device now holds.
  Bytes image = DeviceImage();
  // Inverts bits in addresses 128..1217, which is 128 plus the seven lengths (1090). Every entry's
  // data then differs from the device's.
  for (size_t k = 96; k < 1218 - 32; ++k) image[k] ^= 0x5A;
  Bytes& memory = device->device.SettingsMemory();
  const Bytes before = memory;

  EXPECT_EQ(Restore(image), boot::Outcome::Done);

  EXPECT_EQ(ui.shown, (std::vector<std::string>{kConfirm, kWritten}));
  const uint16_t lengths[] = {36, 74, 100, 260, 52, 148, 420};
  uint16_t address = 128;
  for (uint16_t length : lengths) {
    SCOPED_TRACE(address);
    // The data part is the file's; the last 4 bytes are the device's checksum of it.
    EXPECT_TRUE(std::equal(memory.begin() + address, memory.begin() + address + length - 4,
                           image.begin() + (address - 32)));
    uint32_t sum = 0;
    // Entry 1, for example, sums addresses 128..159; only the low byte of the sum is checked, at
    // address 160.
    for (int i = 0; i < length - 4; ++i) sum += memory[address + static_cast<size_t>(i)];
    EXPECT_EQ(memory[address + length - 4u], static_cast<uint8_t>(sum));
    address = static_cast<uint16_t>(address + length);
  }
  // Addresses 0..127, including the table, stay as they were.
  EXPECT_TRUE(std::equal(memory.begin(), memory.begin() + 128, before.begin()));
  // Each of the seven entries gets exactly one prepare and one store.
  EXPECT_EQ(FramesOf(12).size(), 7u);
  EXPECT_EQ(FramesOf(7).size(), 7u);
  EXPECT_EQ(link->LastReplyTimeoutMs(), 2000u);
  EXPECT_EQ(state.SettingsVersion, 0x8102);
  EXPECT_EQ(state.DeviceVersion, 0x8102);
  EXPECT_EQ(state.SettingsFatVersion, 0x0101);
  EXPECT_EQ(state.DeviceFatVersion, 0x0101);
  EXPECT_TRUE(std::equal(state.FatHeader.begin(), state.FatHeader.end(), before.begin() + 32));
  // The device answered at once: no request to reconnect its power; the power stays on while the
  // entries are written.
  EXPECT_EQ(ui.lastProgress.labels,
            (std::vector<std::string>{"Чтение FAT...", "Запись настроек..."}));
  EXPECT_EQ(ui.lastProgress.details,
            std::vector<std::string>{"Не отключайте питание МК до конца записи."});
  // Reading the table gives 0, 33, 67, 100 over its three page reads. Writing then gives 100k/7
  // rounded: 14.29→14, 28.57→29, 42.86→43, 85.71→86.
  EXPECT_EQ(ui.lastProgress.progress,
            (std::vector<int>{0, 33, 67, 100, 0, 14, 29, 43, 57, 71, 86, 100}));
  ExpectCleanedUp();
}

TEST_F(RestoreTest, NoToTheQuestionSendsNothing) {
  // Refusing the question ends the step before the port is ever opened.
  EXPECT_EQ(Restore(DeviceImage(), 0x8102, false), boot::Outcome::NotStarted);
  EXPECT_TRUE(Frames().empty());
  EXPECT_EQ(ui.shown, std::vector<std::string>{kConfirm});
  EXPECT_EQ(ui.progressCount, 0);
  EXPECT_EQ(serial.openCount, 0);
}

TEST_F(RestoreTest, ClosedFileDialogEndsSilentlyAfterIdentify) {
  ui.confirmations.push_back(platform::kAnswerYes);
  // No file choice is queued, so the dialog comes back closed after Identify has been sent.
  EXPECT_EQ(boot::Restore(*env), boot::Outcome::Cancelled);
  EXPECT_EQ(Commands(), std::vector<int>{1});
  EXPECT_EQ(ui.shown, std::vector<std::string>{kConfirm});
  ExpectCleanedUp();
}

TEST_F(RestoreTest, VersionTestsRefuseBeforeTheTableIsReadOrAnythingWritten) {
  {
    SCOPED_TRACE("device version");
    // The file version 0x8101 does not match the device's 0x8102; only Identify was sent.
    EXPECT_EQ(Restore(DeviceImage(), 0x8101), boot::Outcome::Refused);
    EXPECT_EQ(ui.shown.back(), "error: Версия настроек не совпадает с версией устройства!");
    EXPECT_EQ(Commands(), std::vector<int>{1});
    ExpectCleanedUp();
  }
  {
    SCOPED_TRACE("table version");
    MakeDevice();
    Bytes image = DeviceImage();
    // Offset 56 is the file's table version, at address 88. It is compared only after the three
    // page reads, so the state records both versions.
    PutWord(image, 56, 0x0102);
    EXPECT_EQ(Restore(image), boot::Outcome::Refused);
    EXPECT_EQ(ui.shown.back(), "error: Версия настроек не совпадает с версией прошивки!");
    EXPECT_EQ(Commands(), (std::vector<int>{1, 5, 5, 5}));
    EXPECT_EQ(state.SettingsFatVersion, 0x0102);
    EXPECT_EQ(state.DeviceFatVersion, 0x0101);
    ExpectCleanedUp();
  }
}

TEST_F(RestoreTest, SmallerEntryCountDecides) {
  Bytes image = DeviceImage();
  // With the file listing 5 entries and the device 7, only 5 entries are written.
  PutCount(image, 0, 5);
  EXPECT_EQ(Restore(image), boot::Outcome::Done);
  EXPECT_EQ(FramesOf(12).size(), 5u);
}

// A device table with no entry writes none of the file's: that is said, not reported as written.
// A file whose own table lists no entry, or a count damaged to a negative number, has nothing to
// write back: it is refused as damaged before the device's table is read.
TEST_F(RestoreTest, EmptyDeviceTableIsReportedAsNothingWritten) {
  struct Case {
    const char* what;
    int32_t fileCount, deviceCount;
    boot::Outcome outcome;
    const char* shown;
  };
  const Case cases[] = {
      {"device count 0", 7, 0, boot::Outcome::Failed,
       "error: Настройки не записаны: в таблице настроек МК нет ни одной записи."},
      {"erased count word", 7, -1, boot::Outcome::Failed,
       "error: Настройки не записаны: в таблице настроек МК нет ни одной записи."},
      {"device count far below 0", 7, INT32_MIN, boot::Outcome::Failed,
       "error: Настройки не записаны: в таблице настроек МК нет ни одной записи."},
      {"file count 0", 0, 7, boot::Outcome::Refused, kDamaged},
      {"both counts 0", 0, 0, boot::Outcome::Refused, kDamaged},
      {"file count overwritten with FF FF FF FF", -1, 7, boot::Outcome::Refused, kDamaged},
      {"file count far below 0", INT32_MIN, 7, boot::Outcome::Refused, kDamaged},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MakeDevice();
    Bytes image = DeviceImage();
    PutCount(image, 0, c.fileCount);
    // The device count goes at address 32, which is offset 0 in the file image.
    PutCount(device->device.SettingsMemory(), 32, c.deviceCount);
    EXPECT_EQ(Restore(image), c.outcome);
    EXPECT_EQ(ui.shown.back(), c.shown);
    EXPECT_TRUE(NothingWritten());
    // The last request was given 100 ms, not the 2000 ms of a write.
    EXPECT_EQ(link->LastReplyTimeoutMs(), 100u);
    ExpectCleanedUp();
  }
}

// Entry 1 with the file's and the device's length: what goes on the wire.
TEST_F(RestoreTest, SendLengthIsTheSmallerLengthAndTheRegionTheDevicesLength) {
  struct Case {
    uint16_t fileLength, deviceLength;
    std::vector<std::pair<uint16_t, uint16_t>> chunks;  // (number, count)
    uint16_t region;
  };
  // The region is the device length minus 4; the bytes sent are the smaller length minus 4, in
  // chunks of at most 32. For example, 74/74 gives 70 = 32 + 32 + 6, and 4/4 sends no chunk.
  const Case cases[] = {
      {40, 36, {{0, 32}}, 32},
      {20, 74, {{0, 16}}, 70},
      {74, 74, {{0, 32}, {1, 32}, {2, 6}}, 70},
      {4, 4, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.fileLength << "/" << c.deviceLength);
    MakeDevice();
    // The device places entry 1 at 300; the file holds it at 1000, so the file's address is never
    // sent.
    SetDeviceFat(1, {{300, c.deviceLength}});
    Bytes image = DeviceImage();
    SetFat(image, 0, 1, {{1000, c.fileLength}});
    // Fills addresses 1000..1099 with 1..100, so chunk byte k of chunk n is 32n + k + 1.
    for (size_t k = 0; k < 100; ++k) image[1000 - 32 + k] = static_cast<uint8_t>(k + 1);

    EXPECT_EQ(Restore(image), boot::Outcome::Done);

    const uint8_t regionLo = static_cast<uint8_t>(c.region);
    // 0x2C 0x01 is 300 little-endian, the device's address; the region fits in one byte here, so
    // its high byte is 0.
    EXPECT_EQ(FramesOf(12),
              std::vector<std::string>{Hex(BootRequest(12, {0x2C, 0x01, regionLo, 0}))});
    EXPECT_EQ(FramesOf(7),
              std::vector<std::string>{Hex(BootRequest(7, {0x2C, 0x01, regionLo, 0}))});
    std::vector<std::string> chunks;
    for (auto [number, count] : c.chunks) {
      // A chunk's data is its number and its byte count, both as 16-bit words, followed by the
      // bytes.
      Bytes data{static_cast<uint8_t>(number), 0, static_cast<uint8_t>(count), 0};
      for (uint16_t k = 0; k < count; ++k)
        data.push_back(static_cast<uint8_t>(32 * number + k + 1));
      chunks.push_back(Hex(BootRequest(4, data)));
    }
    EXPECT_EQ(FramesOf(4), chunks);
    // Order on the wire: 12, the chunks, 7.
    std::vector<int> expected{1, 5, 5, 5, 12};
    expected.insert(expected.end(), c.chunks.size(), 4);
    expected.push_back(7);
    EXPECT_EQ(Commands(), expected);
  }
}

TEST_F(RestoreTest, GaugeOfEightEntriesRoundsHalvesToEven) {
  std::vector<std::pair<uint16_t, uint16_t>> entries;
  for (uint16_t i = 0; i < 8; ++i) entries.push_back({static_cast<uint16_t>(200 + 16 * i), 16});
  SetDeviceFat(8, entries);
  Bytes image = DeviceImage();
  EXPECT_EQ(Restore(image), boot::Outcome::Done);
  // The values are 100k/8 with halves going to even: 12.5→12, 37.5→38, 62.5→62, 87.5→88.
  EXPECT_EQ(ui.lastProgress.progress,
            (std::vector<int>{0, 33, 67, 100, 0, 12, 25, 38, 50, 62, 75, 88, 100}));
}

TEST_F(RestoreTest, MalformedFilesAreRefusedBeforeAnyWrite) {
  struct Case {
    const char* what;
    std::function<void(Bytes& image, Bytes& memory)> damage;
    std::vector<int> commands;
  };
  // Only the device-length case reads the device's table (three page reads) before refusing. File
  // damage is refused after Identify alone. Resizing to 1000 ends the file at address 1031, inside
  // the entries, which reach 1217.
  const Case cases[] = {
      {"file shorter than its table", [](Bytes& image, Bytes&) { image.resize(50); }, {1}},
      // The file's own table is damaged: refused before the device's table is read.
      {"24 entries",
       [](Bytes& image, Bytes& memory) {
         PutCount(image, 0, 24);
         PutCount(memory, 32, 24);
       },
       {1}},
      {"file address below 32", [](Bytes& image, Bytes&) { PutWord(image, 4 * 3, 16); }, {1}},
      {"device length below 4",
       [](Bytes&, Bytes& memory) { PutWord(memory, 32 + 4 * 2 + 2, 3); },
       {1, 5, 5, 5}},
      {"entry behind the end of the file", [](Bytes& image, Bytes&) { image.resize(1000); }, {1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MakeDevice();
    Bytes image = DeviceImage();
    c.damage(image, device->device.SettingsMemory());
    // The copy is taken after the damage, so the check shows that the restore changed nothing
    // further.
    const Bytes memory = device->device.SettingsMemory();
    EXPECT_EQ(Restore(image), boot::Outcome::Refused);
    EXPECT_EQ(ui.shown.back(), kDamaged);
    EXPECT_EQ(Commands(), c.commands);
    EXPECT_EQ(device->device.SettingsMemory(), memory);
    ExpectCleanedUp();
  }
}

TEST_F(RestoreTest, StopRequestEndsTheStepAfterTheEntryBeingWritten) {
  const Bytes before = device->device.SettingsMemory();
  Bytes image = DeviceImage();
  for (size_t k = 96; k < 1218 - 32; ++k) image[k] ^= 0x5A;
  ui.confirmations.push_back(platform::kAnswerYes);
  ui.fileChoices.push_back(WriteFile("settings.brev", boot::BuildSettingsFile(0x8102, image)));
  // The stop comes with the first request of entry 2 (PrepareSettingsRegion at 164, 70 bytes).
  device->device.SetFrameLog([this](const std::string& text) {
    device->log.push_back(text);
    if (text.find(" H>D 0A FC 01 00 0C A4 00 46 00") != std::string::npos) {
      // Cancelled is set while entry 2's first request is being handled; entry 2 is still finished
      // before the step stops.
      ui.liveProgress->cancelled = true;
    }
  });
  const boot::StepReport report = boot::Restore(*env);
  EXPECT_EQ(report, boot::Outcome::Cancelled);
  std::vector<int> reported;
  for (const boot::WrittenEntry& entry : report.entriesWritten) reported.push_back(entry.number);

  // Entry 2 was finished, entry 3 never begun.
  EXPECT_EQ(reported, (std::vector<int>{1, 2}));
  EXPECT_EQ(FramesOf(12).size(), 2u);
  EXPECT_EQ(FramesOf(7).size(), 2u);
  EXPECT_EQ(ui.shown, std::vector<std::string>{kConfirm});
  const Bytes& memory = device->device.SettingsMemory();
  // Entry 2's 70 data bytes at 164 match image index 132 (164 - 32).
  EXPECT_TRUE(std::equal(memory.begin() + 164, memory.begin() + 164 + 70, image.begin() + 132));
  // From entry 3 (address 238) onward, memory is untouched.
  EXPECT_TRUE(std::equal(memory.begin() + 238, memory.end(), before.begin() + 238));
  ExpectCleanedUp();
}

TEST_F(RestoreTest, FailedRequestIsShownAfterTheCleanUpWithTheEntriesWritten) {
  std::string error;
  // The repeated busy replies to a chunk request make the step fail while entry 2 is being
  // written.
  device->device.AddFault(*sim::ParseFault("busy:cmd=4:at=3:count=3", error));
  const boot::StepReport report = Restore(DeviceImage());
  EXPECT_EQ(report, boot::Outcome::Failed);
  EXPECT_EQ(report.stage, boot::Stage::Write);
  EXPECT_EQ(report.entriesWritten.size(), 1u);
  EXPECT_FALSE(report.message.empty());
  // The failure message is shown once, through errors, and matches the report.
  EXPECT_EQ(ui.errors, std::vector<std::string>{report.message});
  EXPECT_EQ(FramesOf(12).size(), 2u);  // entry 2 was being written
  ExpectCleanedUp();
}

}  // namespace

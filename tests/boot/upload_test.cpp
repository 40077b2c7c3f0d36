// The firmware upload against the simulated device: the requests on the wire, the gauge, every
// error and every way out.

#include "upload.h"

#include <algorithm>

#include "boot_fixture.h"
#include "rom_file.h"

namespace {

// The success text the scripted UI records, with its kind prefix, after a finished upload.
constexpr char kDone[] =
    "info: Загрузка окончена. Производится сброс настроек. Через 10 секуд отключите МК от "
    "компьютера.";
// Shown when the file's type or version does not match the device.
constexpr char kMismatch[] = "error: Тип МК не совпадает с версией ПО.";

using Bytes = std::vector<uint8_t>;

// The 7-byte trailer: device type, then the version as 16-bit little-endian and the base address
// as 32-bit little-endian.
Bytes Trailer(uint8_t type, uint16_t version, uint32_t base) {
  return {type,
          static_cast<uint8_t>(version),
          static_cast<uint8_t>(version >> 8),
          static_cast<uint8_t>(base),
          static_cast<uint8_t>(base >> 8),
          static_cast<uint8_t>(base >> 16),
          static_cast<uint8_t>(base >> 24)};
}

// `size` bytes: a counting pattern, ending in the trailer for the default device.
Bytes RomOfSize(size_t size, uint32_t base = 0x1D000000, uint16_t version = 0x8102) {
  Bytes rom(size);
  // i*7 alone repeats every 256 bytes, so every block would be identical. Adding the block number
  // i/4096 makes each 4096-byte block differ, so a block placed wrongly would show.
  for (size_t i = 0; i < size; ++i) rom[i] = static_cast<uint8_t>(i * 7 + i / 4096);
  const Bytes trailer = Trailer(7, version, base);
  // The trailer overwrites the last 7 bytes, so size must be at least 7; the payload before it is
  // size − 7 bytes.
  std::copy(trailer.begin(), trailer.end(), rom.end() - 7);
  return rom;
}

Bytes Slice(const Bytes& bytes, size_t from, size_t count) {
  return Bytes(bytes.begin() + static_cast<long>(from),
               bytes.begin() + static_cast<long>(from + count));
}

Bytes Concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

class UploadTest : public StepFixture {
 protected:
  // Runs the upload with `rom` as the chosen file.
  boot::StepReport Upload(const Bytes& rom) {
    ui.fileChoices.push_back(WriteFile("firmware.rom", rom));
    return boot::Upload(*env);
  }
  // Port closed and progress window gone: the clean-up ran.
  void ExpectCleanedUp() {
    EXPECT_FALSE(serial.IsOpen());
    EXPECT_EQ(ui.liveProgress, nullptr);
  }
  // Program memory is keyed by block address. An empty result means no block was written there.
  Bytes ProgrammedAt(uint32_t address) {
    auto& memory = device->device.ProgramMemory();
    auto it = memory.find(address);
    return it == memory.end() ? Bytes{} : it->second;
  }
};

std::vector<int> Repeat(int command, int times) {
  return std::vector<int>(static_cast<size_t>(times), command);
}

std::vector<int> Join(std::initializer_list<std::vector<int>> parts) {
  std::vector<int> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

TEST_F(UploadTest, TwoBlocksGoOnTheWireInOrderAndEndWithTheResetMarker) {
  MakeDevice();
  const Bytes rom = sim::MakeRomImage(7, 0x8102, 2, 0x1D000000);
  const Bytes page0 = Slice(device->device.SettingsMemory(), 0, 20);

  EXPECT_EQ(Upload(rom), boot::Outcome::Done);

  // Identify (1) comes first. Each block then gets 32 chunk commands (10) of 128 bytes, 32 × 128 =
  // 4096, and one program command (20). The closing commands 5, 4, 7 and 6 end the run.
  EXPECT_EQ(Commands(), Join({{1}, Repeat(10, 32), {20}, Repeat(10, 32), {20}, {5, 4, 7, 6}}));
  const auto chunks = FramesOf(10);
  // Each chunk payload starts with the chunk's index within its block, followed by 128 file bytes.
  EXPECT_EQ(chunks[0], Hex(BootRequest(10, Concat({0}, Slice(rom, 0, 128)))));
  // chunks[31] is block 0's last chunk: index 31, file bytes 3968 to 4095.
  EXPECT_EQ(chunks[33 - 2], Hex(BootRequest(10, Concat({31}, Slice(rom, 31 * 128, 128)))));
  // The index restarts at 0 for block 1, whose data begins at file byte 4096.
  EXPECT_EQ(chunks[32], Hex(BootRequest(10, Concat({0}, Slice(rom, 4096, 128)))));
  // Program commands carry the block address little-endian. The trailer base 0x1D000000 goes out
  // as 0x9D000000, and block 1 is 0x1000 (4096) higher.
  EXPECT_EQ(FramesOf(20),
            (std::vector<std::string>{Hex(BootRequest(20, {0x00, 0x00, 0x00, 0x9D})),
                                      Hex(BootRequest(20, {0x00, 0x10, 0x00, 0x9D}))}));
  EXPECT_EQ(FramesOf(5), std::vector<std::string>{Hex(BootRequest(5, {0, 0}))});
  // The command-4 payload is the prefix 0, 0, 20, 0, then the first 16 bytes of settings page 0
  // and the marker 00 55 FF AA. 20 is those 16 bytes plus the 4 marker bytes.
  Bytes header = Slice(page0, 0, 16);
  header.insert(header.end(), {0x00, 0x55, 0xFF, 0xAA});
  EXPECT_EQ(FramesOf(4),
            std::vector<std::string>{Hex(BootRequest(4, Concat({0, 0, 20, 0}, header)))});
  EXPECT_EQ(FramesOf(7), std::vector<std::string>{Hex(BootRequest(7, {0, 0, 20, 0}))});
  EXPECT_EQ(FramesOf(6), std::vector<std::string>{Hex(BootRequest(6, {}))});

  EXPECT_EQ(ProgrammedAt(0x9D000000), Slice(rom, 0, 4096));
  EXPECT_EQ(ProgrammedAt(0x9D001000), Slice(rom, 4096, 4096));
  EXPECT_EQ(ui.shown, std::vector<std::string>{kDone});
  EXPECT_EQ(link->LastReplyTimeoutMs(), 500u);
  ExpectCleanedUp();
}

TEST_F(UploadTest, ProgressWindowWalksThroughItsPhases) {
  MakeDevice();
  EXPECT_EQ(Upload(sim::MakeRomImage(7, 0x8102, 8, 0x1D000000)), boot::Outcome::Done);
  const platform::ScriptedProgress& progress = ui.lastProgress;
  // With 8 blocks, each step is 12.5 points. The expected values put each half on its even
  // neighbour: 12, 38, 62, 88.
  EXPECT_EQ(progress.progress, (std::vector<int>{0, 12, 25, 38, 50, 62, 75, 88, 100}));
  // The label starts empty, then names the identify phase, then the loading phase.
  EXPECT_EQ(progress.labels,
            (std::vector<std::string>{"", "Определение версии МК...", "Загрузка прошивки..."}));
  EXPECT_EQ(progress.details,
            std::vector<std::string>{"Не отключайте питание МК до конца записи."});
  // At the end, Cancel is hidden while the gauge stays shown.
  EXPECT_FALSE(progress.cancelVisible);
  EXPECT_TRUE(progress.gaugeVisible);
  ExpectCleanedUp();
}

// Chunk size by DeviceVersion: 32 bytes up to 8000 hex, 128 above.
TEST_F(UploadTest, ChunkSizeFollowsTheDeviceVersion) {
  struct Case {
    uint16_t version;
    size_t chunks;
    const char* lengthByte;
  };
  // 0x8000 and 0x0102, both at or below 0x8000, get 32-byte chunks, 4096/32 = 128 per block.
  // 0x8001 gets 128-byte chunks, 32 per block. The frame's first byte, 0x27 (39) or 0x87 (135), is
  // the chunk size plus 7 in both cases.
  for (const Case& c : {Case{0x8000, 128, "27"}, Case{0x8001, 32, "87"}, Case{0x0102, 128, "27"}}) {
    SCOPED_TRACE(c.version);
    sim::DeviceOptions options = DefaultOptions();
    options.deviceVersion = c.version;
    MakeDevice(options);
    // Each case builds a new device but keeps the same UI, so earlier messages are cleared.
    ui.shown.clear();
    EXPECT_EQ(Upload(sim::MakeRomImage(7, c.version, 1, 0x1D000000)), boot::Outcome::Done);
    const auto chunks = FramesOf(10);
    ASSERT_EQ(chunks.size(), c.chunks);
    EXPECT_EQ(chunks.back().substr(0, 2), c.lengthByte);
    EXPECT_EQ(ProgrammedAt(0x9D000000),
              Slice(sim::MakeRomImage(7, c.version, 1, 0x1D000000), 0, 4096));
  }
}

TEST_F(UploadTest, FileThatDoesNotFitTheDeviceIsRefusedBeforeAnyWrite) {
  struct Case {
    const char* what;
    Bytes rom;
    const char* says;
  };
  constexpr char kTooShort[] =
      "error: Файл прошивки повреждён: он короче 7 байт окончания (DeviceType, DeviceVersion, "
      "BaseAddress).";
  // A valid file is a whole number of 4096-byte blocks plus the 7-byte trailer, so 4103 is the
  // smallest. 5007 is 4096 + 904 + 7, which leaves 904 bytes outside any block. 8192 is two whole
  // blocks, and 8192 − 7 is not a multiple of 4096.
  const Case cases[] = {
      {"other type", sim::MakeRomImage(8, 0x8102, 1, 0x1D000000), kMismatch},
      {"other version", sim::MakeRomImage(7, 0x8101, 1, 0x1D000000), kMismatch},
      {"shorter than the trailer", Bytes{7, 0x02, 0x81, 0, 0, 0}, kTooShort},
      {"empty", Bytes{}, kTooShort},
      // Only the trailer: nothing new to flash, and the settings would still be marked for the
      // reset.
      {"no block", RomOfSize(7),
       "error: Файл прошивки повреждён или обрезан: его длина 7, в нём нет ни одного целого блока "
       "по 4096 байт перед 7 байтами окончания; длина файла прошивки — не меньше 4103."},
      {"smaller than a block", RomOfSize(100),
       "error: Файл прошивки повреждён или обрезан: его длина 100, в нём нет ни одного целого "
       "блока по 4096 байт перед 7 байтами окончания; длина файла прошивки — не меньше 4103."},
      // A block cut short: 904 bytes would be dropped in silence.
      {"a part block", RomOfSize(5007),
       "error: Файл прошивки повреждён или обрезан: его длина 5007, а должна быть целым числом "
       "блоков по 4096 байт и 7 байт окончания: например, 4103 или 8199."},
      {"whole blocks without their trailer", RomOfSize(2 * 4096),
       "error: Файл прошивки повреждён или обрезан: его длина 8192, а должна быть целым числом "
       "блоков по 4096 байт и 7 байт окончания: например, 4103 или 8199."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MakeDevice();
    ui.shown.clear();
    EXPECT_EQ(Upload(c.rom), boot::Outcome::Refused);
    EXPECT_EQ(ui.shown, std::vector<std::string>{c.says});
    // Each refusal comes after Identify and before any chunk, so the device receives only command
    // 1.
    EXPECT_EQ(Commands(), std::vector<int>{1});
    ExpectCleanedUp();
  }
}

TEST_F(UploadTest, OnlyWholeBlocksAreSent) {
  struct Case {
    size_t size;
    size_t blocks;
  };
  // 8199 and 4103 bytes: two blocks and one block, each followed by the trailer.
  for (const Case& c : {Case{2 * 4096 + 7, 2}, Case{4096 + 7, 1}}) {
    SCOPED_TRACE(c.size);
    MakeDevice();
    const Bytes rom = RomOfSize(c.size);
    EXPECT_EQ(Upload(rom), boot::Outcome::Done);
    EXPECT_EQ(FramesOf(20).size(), c.blocks);
    for (size_t i = 0; i < c.blocks; ++i) {
      EXPECT_EQ(ProgrammedAt(0x9D000000 + 4096 * static_cast<uint32_t>(i)),
                Slice(rom, 4096 * i, 4096));
    }
    // No blocks are programmed beyond those the file holds.
    EXPECT_EQ(device->device.ProgramMemory().size(), c.blocks);
  }
}

TEST_F(UploadTest, BaseAddressWithBit31SetLosesIt) {
  MakeDevice();
  // A base of 0x9D000000 goes out as 0x1D000000. With the first test, 0x1D becomes 0x9D and 0x9D
  // becomes 0x1D: only bit 31 differs between base and sent address.
  EXPECT_EQ(Upload(RomOfSize(2 * 4096 + 7, 0x9D000000)), boot::Outcome::Done);
  EXPECT_EQ(FramesOf(20),
            (std::vector<std::string>{Hex(BootRequest(20, {0x00, 0x00, 0x00, 0x1D})),
                                      Hex(BootRequest(20, {0x00, 0x10, 0x00, 0x1D}))}));
}

TEST_F(UploadTest, ProgramBlockFailingTwiceIsRepeatedWithoutResendingTheChunks) {
  sim::DeviceOptions options = DefaultOptions();
  std::string error;
  // The first two program replies report a failure. Each repeat of command 20 follows at once with
  // no chunk between, and the third succeeds.
  options.faults.push_back(*sim::ParseFault("program-result=01,00:count=2", error));
  MakeDevice(options);
  const Bytes rom = sim::MakeRomImage(7, 0x8102, 1, 0x1D000000);
  EXPECT_EQ(Upload(rom), boot::Outcome::Done);
  EXPECT_EQ(Commands(), Join({{1}, Repeat(10, 32), {20, 20, 20}, {5, 4, 7, 6}}));
  EXPECT_EQ(ProgrammedAt(0x9D000000), Slice(rom, 0, 4096));
  EXPECT_EQ(ui.shown, std::vector<std::string>{kDone});
}

TEST_F(UploadTest, ThirdFailedProgramBlockShowsItsTextAndEnds) {
  sim::DeviceOptions options = DefaultOptions();
  std::string error;
  // The program reply fails on its first three occurrences. After the third, the step ends, block
  // 1 is never sent, and the text shown is the one for that result.
  options.faults.push_back(*sim::ParseFault("program-result=02,03:at=1,2,3", error));
  MakeDevice(options);
  EXPECT_EQ(Upload(sim::MakeRomImage(7, 0x8102, 2, 0x1D000000)), boot::Outcome::Failed);
  EXPECT_EQ(Commands(), Join({{1}, Repeat(10, 32), {20, 20, 20}}));
  EXPECT_EQ(ui.shown, std::vector<std::string>{"error: Ошибка стирания памяти программ."});
  EXPECT_TRUE(device->device.ProgramMemory().empty());
  ExpectCleanedUp();
}

TEST_F(UploadTest, ChunkWithoutAnswerShowsTheLinkTextAndEnds) {
  sim::DeviceOptions options = DefaultOptions();
  std::string error;
  // The 40th chunk frame is dropped three times. Frames 1 to 32 are block 0 and frames 33 to 39
  // are block 1's chunks 0 to 6, so chunk 7 gets three tries. That makes 32 + 7 + 3 = 42 frames
  // before the link error ends the step.
  options.faults.push_back(*sim::ParseFault("drop:cmd=10:at=40:count=3", error));
  MakeDevice(options);
  EXPECT_EQ(Upload(sim::MakeRomImage(7, 0x8102, 2, 0x1D000000)), boot::Outcome::Failed);
  EXPECT_EQ(ui.shown, std::vector<std::string>{
                          "error: RS232. Нет связи. Проверьте правильность соединения PC и "
                          "устройства."});
  // Block 0 is programmed, block 1 is not; its chunk 7 was tried three times.
  EXPECT_EQ(device->device.ProgramMemory().size(), 1u);
  EXPECT_EQ(FramesOf(10).size(), 32u + 7 + 3);
  ExpectCleanedUp();
}

TEST_F(UploadTest, UnansweredFinishLoadingStillEndsInSuccess) {
  sim::DeviceOptions options = DefaultOptions();
  std::string error;
  // Every finish-loading reply is dropped. The command goes out three times, and the upload still
  // reports success.
  options.faults.push_back(*sim::ParseFault("drop:cmd=6", error));
  MakeDevice(options);
  EXPECT_EQ(Upload(sim::MakeRomImage(7, 0x8102, 1, 0x1D000000)), boot::Outcome::Done);
  EXPECT_EQ(FramesOf(6).size(), 3u);
  EXPECT_EQ(ui.shown, std::vector<std::string>{kDone});
}

TEST_F(UploadTest, FailedClosingStepShowsItsErrorWithoutSuccess) {
  sim::DeviceOptions options = DefaultOptions();
  std::string error;
  // A busy reply to command 7 ends the step, so command 6 is never sent.
  options.faults.push_back(*sim::ParseFault("busy:cmd=7", error));
  MakeDevice(options);
  EXPECT_EQ(Upload(sim::MakeRomImage(7, 0x8102, 1, 0x1D000000)), boot::Outcome::Failed);
  EXPECT_EQ(ui.shown, std::vector<std::string>{
                          "error: Устройство занято. Возможно, оно находится в режиме местного "
                          "управления."});
  EXPECT_TRUE(FramesOf(6).empty());
  ExpectCleanedUp();
}

TEST_F(UploadTest, CancelWhileWaitingEndsSilently) {
  sim::DeviceOptions options = DefaultOptions();
  options.powerDelayMs = 1000000;  // the bootloader never answers
  MakeDevice(options);
  // Cancel is pressed as soon as a progress window appears, while the device still gives no
  // answer.
  ui.onProgress = [](platform::ScriptedProgress& p) { p.cancelled = true; };
  EXPECT_EQ(Upload(sim::MakeRomImage(7, 0x8102, 1, 0x1D000000)), boot::Outcome::Cancelled);
  EXPECT_TRUE(ui.shown.empty());
  // Only Identify went out, as many times as the wait repeated it.
  EXPECT_EQ(Commands(), std::vector<int>(Commands().size(), 1));
  EXPECT_EQ(ui.fileChoices.size(), 1u);  // the file dialog never came
  ExpectCleanedUp();
}

TEST_F(UploadTest, CancelSeenOnlyAfterTheAnswerEndsBeforeBlockZero) {
  MakeDevice();
  // Cancel arrives while the file dialog is open: the wait is over, so only the test before
  // block 0 sees it.
  struct CancellingUi : platform::ScriptedUi {
    // Presses Cancel while the file dialog is open, then still returns the queued file.
    std::optional<std::string> ChooseFile(platform::FileKind kind) override {
      liveProgress->cancelled = true;
      return ScriptedUi::ChooseFile(kind);
    }
  } cancelling;
  cancelling.fileChoices.push_back(WriteFile("f.rom", sim::MakeRomImage(7, 0x8102, 1, 0x1D000000)));
  EXPECT_EQ(boot::Upload(*env), boot::Outcome::Cancelled);
  EXPECT_EQ(Commands(), std::vector<int>{1});
  EXPECT_TRUE(cancelling.shown.empty());
  EXPECT_FALSE(serial.IsOpen());
  EXPECT_EQ(cancelling.liveProgress, nullptr);
}

TEST_F(UploadTest, ClosedFileDialogEndsSilently) {
  MakeDevice();
  // With no file choice queued, the dialog returns nothing, and that ends the step as a cancel.
  EXPECT_EQ(boot::Upload(*env), boot::Outcome::Cancelled);
  EXPECT_EQ(Commands(), std::vector<int>{1});
  EXPECT_TRUE(ui.shown.empty());
  ExpectCleanedUp();
}

TEST_F(UploadTest, UnreadableFileIsRefusedNamingIt) {
  MakeDevice();
  ui.fileChoices.push_back(Folder());  // a folder cannot be read as a file
  const boot::StepReport report = boot::Upload(*env);
  EXPECT_EQ(report, boot::Outcome::Refused);
  // The report names the stage and the path, and its message is the same one sent to the error
  // display.
  EXPECT_EQ(report.stage, boot::Stage::ChooseFile);
  EXPECT_EQ(report.filePath, Folder());
  EXPECT_NE(report.message.find("Не могу прочитать файл " + Folder()), std::string::npos);
  EXPECT_EQ(ui.errors, std::vector<std::string>{report.message});
  EXPECT_EQ(Commands(), std::vector<int>{1});
  ExpectCleanedUp();
}

}  // namespace

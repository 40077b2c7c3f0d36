// Checking a restore by reading back what was written, against the simulated device (seven
// factory entries from address 128 on, lengths 36, 74, 100, 260, 52, 148, 420).

#include "restore_verify.h"

#include <algorithm>
#include <cstdio>
#include <numeric>

#include "boot_fixture.h"
#include "settings_layout.h"

namespace {

using Bytes = std::vector<uint8_t>;

class RestoreVerifyTest : public StepFixture {
 protected:
  void SetUp() override { MakeDevice(); }

  // Restores a file whose entries all differ from the device's; the entries written are kept.
  void RestoreChangedSettings() {
    const Bytes& memory = device->device.SettingsMemory();
    image = Bytes(memory.begin() + 32, memory.begin() + 4096);
    for (size_t k = 96; k < 1218 - 32; ++k) image[k] ^= 0x5A;
    ui.confirmations.push_back(platform::kAnswerYes);
    ui.fileChoices.push_back(WriteFile("s.brev", boot::BuildSettingsFile(0x8102, image)));
    restored = boot::Restore(*env);
    ASSERT_EQ(restored, boot::Outcome::Done);
    written = restored.entriesWritten;
    ui.shown.clear();
    sentBefore = Frames().size();
  }

  // The pages read since the restore ended, in order.
  std::vector<int> PagesRead() const {
    std::vector<int> pages;
    const std::vector<std::string> frames = Frames();
    for (size_t i = sentBefore; i < frames.size(); ++i) {
      EXPECT_EQ(frames[i].substr(12, 2), "05") << frames[i];
      pages.push_back(std::stoi(frames[i].substr(18, 2) + frames[i].substr(15, 2), nullptr, 16));
    }
    return pages;
  }

  // The restore's report, then checked by Verify; the check's own result.
  boot::Outcome Verify() {
    restored.entriesWritten = written;
    boot::VerifyRestore(*env, restored);
    report = restored.verify.value_or(boot::VerifyReport{});
    return restored.outcome;
  }

  Bytes image;
  boot::StepReport restored;
  std::vector<boot::WrittenEntry> written;
  size_t sentBefore = 0;
  boot::VerifyReport report;
};

TEST_F(RestoreVerifyTest, ReadsBackThePagesOfTheWrittenEntriesOnceEachAndSaysVerified) {
  RestoreChangedSettings();
  EXPECT_EQ(Verify(), boot::Outcome::Done);
  EXPECT_EQ(ui.shown,
            std::vector<std::string>{"info: Проверено: настройки в МК совпадают с файлом."});
  // Data from 128 to 1213 (the last entry's checksum is not read): pages 4 to 37.
  std::vector<int> expected(34);
  std::iota(expected.begin(), expected.end(), 4);
  EXPECT_EQ(PagesRead(), expected);
  EXPECT_EQ(report.entriesChecked, 7);
  EXPECT_EQ(report.bytesChecked, size_t{36 + 74 + 100 + 260 + 52 + 148 + 420 - 7 * 4});
  EXPECT_FALSE(report.firstDifference);
  EXPECT_EQ(restored.Verified(), std::optional<bool>(true));
  EXPECT_EQ(ui.lastProgress.labels, std::vector<std::string>{"Проверка записанных настроек..."});
  EXPECT_EQ(ui.lastProgress.progress.back(), 100);
  EXPECT_FALSE(serial.IsOpen());
}

TEST_F(RestoreVerifyTest, ReportsTheFirstDifferingByteAndFails) {
  RestoreChangedSettings();
  Bytes& memory = device->device.SettingsMemory();
  memory[200] = static_cast<uint8_t>(image[200 - 32] ^ 0xFF);
  memory[300] = static_cast<uint8_t>(image[300 - 32] ^ 0xFF);

  EXPECT_EQ(Verify(), boot::Outcome::Failed);

  ASSERT_TRUE(report.firstDifference);
  EXPECT_EQ(restored.Verified(), std::optional<bool>(false));
  EXPECT_EQ(report.firstDifference->entry, 2);
  EXPECT_EQ(report.firstDifference->address, 200);
  char expected[128];
  std::snprintf(expected, sizeof expected,
                "error: Проверка не пройдена: запись 2, адрес 0x00C8: в МК %02X, в файле %02X.",
                memory[200], image[200 - 32]);
  EXPECT_EQ(ui.shown, std::vector<std::string>{expected});
  EXPECT_FALSE(serial.IsOpen());
}

TEST_F(RestoreVerifyTest, OnlyTheEntriesWrittenAreChecked) {
  RestoreChangedSettings();
  // A change in entry 3, which a restore stopped after entry 2 would not have written.
  device->device.SettingsMemory()[250] ^= 0xFF;
  written.resize(2);
  EXPECT_EQ(Verify(), boot::Outcome::Done);
  // Entry 1: 128..159, entry 2: 164..233.
  EXPECT_EQ(PagesRead(), (std::vector<int>{4, 5, 6, 7}));
}

// A restore that wrote no entry leaves nothing to compare: the check says so, and nothing counts
// as verified (no record, result or visit may call it verified).
TEST_F(RestoreVerifyTest, NothingWrittenIsNothingVerified) {
  RestoreChangedSettings();
  written.clear();
  EXPECT_EQ(Verify(), boot::Outcome::Done);
  EXPECT_EQ(report.bytesChecked, 0u);
  EXPECT_EQ(ui.shown,
            std::vector<std::string>{"info: Проверять нечего: ни один байт настроек не записан."});
  EXPECT_EQ(restored.Verified(), std::nullopt);
}

// Device tables that list their entries in any order, overlapping, side by side, or up to the
// last byte of settings memory. The file lists as many entries of the same lengths, one after the
// other from address 128, each filled with its own bytes; the restore writes them where the
// device's table says, and the check reads back what the device should now hold.
TEST_F(RestoreVerifyTest, AnyDeviceTableIsCheckedAgainstTheBytesSentReadingEachPageOnce) {
  using Entries = std::vector<std::pair<uint16_t, uint16_t>>;  // (address, length)
  struct Case {
    const char* what;
    size_t memorySize;
    Entries device;
    std::vector<int> pages;
    // A byte the device changes after the restore, and what the check reports then.
    int changedAddress;
    std::string shown;
  };
  const std::string verified = "info: Проверено: настройки в МК совпадают с файлом.";
  const Case cases[] = {
      {"falling order",
       4096,
       {{600, 40}, {300, 68}, {128, 36}},
       {4, 9, 10, 11, 18, 19},
       -1,
       verified},
      {"overlapping, the later entry wins", 4096, {{200, 40}, {220, 40}}, {6, 7}, -1, verified},
      // Entry 2's checksum (236..239) lands inside entry 1's bytes: the device's own there.
      {"overlapping in falling order", 4096, {{220, 40}, {200, 40}}, {6, 7}, -1, verified},
      {"adjacent", 4096, {{128, 36}, {164, 36}, {200, 36}}, {4, 5, 6, 7}, -1, verified},
      {"the same entry twice", 4096, {{300, 40}, {300, 40}}, {9, 10}, -1, verified},
      {"ending at the last byte of 4 KiB", 4096, {{4096 - 40, 40}}, {126, 127}, -1, verified},
      {"ending at the last byte of 64 KiB",
       65536,
       {{0xFFD8, 40}, {128, 36}},
       {4, 2046, 2047},
       -1,
       verified},
      {"a difference where the later entry overlaps",
       4096,
       {{200, 40}, {220, 40}},
       {6, 7},
       230,
       "error: Проверка не пройдена: запись 2, адрес 0x00E6: в МК 65, в файле 9A."},
      {"a difference in falling order",
       4096,
       {{600, 40}, {300, 68}, {128, 36}},
       {4, 9, 10, 11, 18, 19},
       130,
       "error: Проверка не пройдена: запись 3, адрес 0x0082: в МК 5D, в файле A2."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sim::DeviceOptions options = DefaultOptions();
    options.settingsImage = sim::FactorySettings(sim::kDefaultFatVersion, c.memorySize);
    Bytes& table = options.settingsImage;
    Bytes file(table.begin() + 32, table.begin() + 4096);
    const auto put = [](Bytes& bytes, size_t at, uint32_t value, int width) {
      for (int i = 0; i < width; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
    };
    put(table, 32, static_cast<uint32_t>(c.device.size()), 4);
    put(file, 0, static_cast<uint32_t>(c.device.size()), 4);
    uint16_t fileAddress = 128;
    for (size_t i = 0; i < c.device.size(); ++i) {
      const auto [address, length] = c.device[i];
      put(table, 32 + 4 * (i + 1), address, 2);
      put(table, 32 + 4 * (i + 1) + 2, length, 2);
      put(file, 4 * (i + 1), fileAddress, 2);
      put(file, 4 * (i + 1) + 2, length, 2);
      for (uint16_t k = 0; k < length; ++k) {
        file[fileAddress - 32u + k] = static_cast<uint8_t>(0x80 + 16 * i + k);
      }
      fileAddress = static_cast<uint16_t>(fileAddress + length);
    }
    MakeDevice(options);
    written.clear();
    ui.shown.clear();
    ui.confirmations.push_back(platform::kAnswerYes);
    ui.fileChoices.push_back(WriteFile("s.brev", boot::BuildSettingsFile(0x8102, file)));
    restored = boot::Restore(*env);
    ASSERT_EQ(restored, boot::Outcome::Done);
    written = restored.entriesWritten;
    ASSERT_EQ(written.size(), c.device.size());
    sentBefore = Frames().size();
    ui.shown.clear();
    if (c.changedAddress >= 0) device->device.SettingsMemory()[c.changedAddress] ^= 0xFF;

    EXPECT_EQ(Verify(), c.changedAddress >= 0 ? boot::Outcome::Failed : boot::Outcome::Done);

    EXPECT_EQ(ui.shown, std::vector<std::string>{c.shown});
    EXPECT_EQ(PagesRead(), c.pages);
    EXPECT_FALSE(serial.IsOpen());
  }
}

}  // namespace

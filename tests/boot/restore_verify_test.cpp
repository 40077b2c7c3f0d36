// Checking a restore by reading back what was written, against the simulated device (seven
// factory entries from address 128 on, lengths 36, 74, 100, 260, 52, 148, 420).

#include "restore_verify.h"

#include <algorithm>
#include <cstdio>
#include <numeric>

#include "boot_fixture.h"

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
    ASSERT_EQ(boot::Restore(*env, [this](const boot::WrittenEntry& e) { written.push_back(e); }),
              boot::Outcome::Done);
    file = *boot::ParseSettingsFile(boot::BuildSettingsFile(0x8102, image));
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

  Bytes image;
  boot::SettingsFile file;
  std::vector<boot::WrittenEntry> written;
  size_t sentBefore = 0;
  boot::VerifyReport report;
};

TEST_F(RestoreVerifyTest, ReadsBackThePagesOfTheWrittenEntriesOnceEachAndSaysVerified) {
  RestoreChangedSettings();
  EXPECT_EQ(boot::VerifyRestore(*env, file, written, report), boot::Outcome::Done);
  EXPECT_EQ(ui.shown,
            std::vector<std::string>{"info: Проверено: настройки в МК совпадают с файлом."});
  // Data from 128 to 1213 (the last entry's checksum is not read): pages 4 to 37.
  std::vector<int> expected(34);
  std::iota(expected.begin(), expected.end(), 4);
  EXPECT_EQ(PagesRead(), expected);
  EXPECT_EQ(report.entriesChecked, 7);
  EXPECT_EQ(report.bytesChecked, size_t{36 + 74 + 100 + 260 + 52 + 148 + 420 - 7 * 4});
  EXPECT_FALSE(report.firstDifference);
  EXPECT_EQ(ui.lastProgress.labels,
            std::vector<std::string>{"Проверка записанных настроек..."});
  EXPECT_EQ(ui.lastProgress.progress.back(), 100);
  EXPECT_FALSE(serial.IsOpen());
}

TEST_F(RestoreVerifyTest, ReportsTheFirstDifferingByteAndFails) {
  RestoreChangedSettings();
  Bytes& memory = device->device.SettingsMemory();
  memory[200] = static_cast<uint8_t>(image[200 - 32] ^ 0xFF);
  memory[300] = static_cast<uint8_t>(image[300 - 32] ^ 0xFF);

  EXPECT_EQ(boot::VerifyRestore(*env, file, written, report), boot::Outcome::Failed);

  ASSERT_TRUE(report.firstDifference);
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
  EXPECT_EQ(boot::VerifyRestore(*env, file, written, report), boot::Outcome::Done);
  // Entry 1: 128..159, entry 2: 164..233.
  EXPECT_EQ(PagesRead(), (std::vector<int>{4, 5, 6, 7}));
}

}  // namespace

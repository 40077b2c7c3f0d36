// The device report of `info` against the simulated device (DeviceType 7; seven factory entries
// from address 128 on, lengths 36, 74, 100, 260, 52, 148, 420; FatVersion 0101).

#include "device_info.h"

#include "boot_fixture.h"

namespace {

class DeviceInfoTest : public StepFixture {};

// The device version is set away from the default so the check below shows it comes from the
// device's answer. One Identify, then three command 5 reads, and no write command.
TEST_F(DeviceInfoTest, WaitsThenReadsIdentityAndTableWithoutWritingAnything) {
  sim::DeviceOptions options = DefaultOptions();
  options.deviceVersion = 0x7F04;
  MakeDevice(options);
  boot::DeviceInfo info;

  EXPECT_EQ(boot::ReadDeviceInfo(*env, info), boot::Outcome::Done);

  EXPECT_EQ(info.DeviceType, 7);
  EXPECT_EQ(info.DeviceVersion, 0x7F04);
  EXPECT_EQ(info.ChunkSize, 32u);
  EXPECT_EQ(info.EntryCount, 7);
  EXPECT_EQ(info.FatVersion, 0x0101);
  const uint16_t lengths[] = {36, 74, 100, 260, 52, 148, 420};
  ASSERT_EQ(info.Entries.size(), 7u);
  // Each entry starts where the one before it ends: 128, 164, 238, 338, 598, 650, 798.
  uint16_t address = 128;
  for (size_t i = 0; i < 7; ++i) {
    EXPECT_EQ(info.Entries[i].address, address) << i;
    EXPECT_EQ(info.Entries[i].length, lengths[i]) << i;
    address = static_cast<uint16_t>(address + lengths[i]);
  }
  EXPECT_EQ(Commands(), (std::vector<int>{1, 5, 5, 5}));
  EXPECT_EQ(ui.lastProgress.labels, (std::vector<std::string>{"Чтение FAT..."}));
  EXPECT_TRUE(ui.shown.empty());
  EXPECT_FALSE(serial.IsOpen());
}

// A power delay of one hour keeps the bootloader silent, and the user cancels on the first
// progress window. Every command sent is an Identify and no FAT read follows.
TEST_F(DeviceInfoTest, CancelDuringTheWaitEndsWithIdentifyOnly) {
  sim::DeviceOptions options = DefaultOptions();
  options.powerDelayMs = 3600000;
  MakeDevice(options);
  ui.onProgress = [](platform::ScriptedProgress& progress) { progress.cancelled = true; };
  boot::DeviceInfo info;
  EXPECT_EQ(boot::ReadDeviceInfo(*env, info), boot::Outcome::Cancelled);
  const std::vector<int> commands = Commands();
  EXPECT_FALSE(commands.empty());
  EXPECT_EQ(std::count(commands.begin(), commands.end(), 1), static_cast<long>(commands.size()));
  EXPECT_FALSE(serial.IsOpen());
}

// `count` is the entry count stored in the FAT, and `listed` is how many entries ReadFatFields is
// expected to produce from it.
struct CountCase {
  int32_t count;
  size_t listed;
};

class FatFields : public ::testing::TestWithParam<CountCase> {};

TEST_P(FatFields, ListAtMost23EntriesAndNoneForACountBelow1) {
  uint8_t fat[boot::kFatBytes] = {};
  const auto count = static_cast<uint32_t>(GetParam().count);
  // The count goes into bytes 0–3, low byte first, so −1 is stored as FF FF FF FF and must still
  // read back as −1.
  for (int k = 0; k < 4; ++k) fat[k] = static_cast<uint8_t>(count >> (8 * k));
  // Slots 1 to 23 start at offset 4·i with their own index in their first byte, so the last listed
  // entry's address equals `listed`, showing which slot it came from.
  for (int i = 1; i <= 23; ++i) fat[4 * i] = static_cast<uint8_t>(i);
  boot::DeviceInfo info;
  boot::ReadFatFields(fat, info);
  EXPECT_EQ(info.EntryCount, GetParam().count);
  ASSERT_EQ(info.Entries.size(), GetParam().listed);
  if (!info.Entries.empty()) {
    EXPECT_EQ(info.Entries.back().address, GetParam().listed);
  }
}

// 24 shows the cap at 23, while −1 and 0 show that a count below 1 lists nothing.
INSTANTIATE_TEST_SUITE_P(Cases, FatFields,
                         ::testing::Values(CountCase{-1, 0}, CountCase{0, 0}, CountCase{1, 1},
                                           CountCase{23, 23}, CountCase{24, 23}));

}  // namespace

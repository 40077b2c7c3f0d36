// The loaders of the other device families at addresses 240 and 241: their Identify replies, the
// flash they program, what they refuse, and the line speeds at which the device hears nothing.

#include "loader.h"

#include <gtest/gtest.h>

#include "bootloader.h"
#include "device.h"
#include "frame_codec.h"
#include "test_support.h"

namespace {

using simtest::CallAt;
using simtest::Concat;
using simtest::Hex;

// Quiet device options with a loader at the given address and type code. The six fixed
// identification bytes are what the 241 Identify reply is expected to end with.
sim::DeviceOptions LoaderOptions(uint8_t address, uint16_t type, uint8_t variant = 3) {
  sim::DeviceOptions options = simtest::QuietOptions();
  options.loader.address = address;
  options.loader.typeCode = type;
  options.loader.variant = variant;
  options.loader.id = {0xA1, 0xB2, 0xC3, 0xD4, 0xE5, 0xF6};
  return options;
}

// Fills the bytes with seed + 7*i + i/256, truncated to a byte, so each 256-byte run differs from
// the next and different seeds give different images.
std::vector<uint8_t> Pattern(size_t size, uint8_t seed) {
  std::vector<uint8_t> bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(seed + 7 * i + i / 256);
  return bytes;
}

// Command 20's address argument: low 16 bits as a word, then bits 16 to 23.
std::vector<uint8_t> BlockAddress(uint32_t address) {
  return {static_cast<uint8_t>(address), static_cast<uint8_t>(address >> 8),
          static_cast<uint8_t>(address >> 16)};
}

// Sends `block` in chunks of `chunkSize` with command 10, then programs it at `address`.
void SendBlock(sim::Device& device, uint8_t loader, const std::vector<uint8_t>& block,
               size_t chunkSize, uint32_t address) {
  // Each chunk is its index byte followed by exactly chunkSize bytes. So block.size() must be a
  // multiple of chunkSize, or the copy would run past the end.
  for (size_t c = 0; c * chunkSize < block.size(); ++c) {
    std::vector<uint8_t> args{static_cast<uint8_t>(c)};
    args.insert(args.end(), block.begin() + c * chunkSize, block.begin() + (c + 1) * chunkSize);
    ASSERT_TRUE(CallAt(device, loader, sim::kLoaderLoadChunk, args)) << "chunk " << c;
  }
  ASSERT_TRUE(CallAt(device, loader, sim::kLoaderProgramBlock, BlockAddress(address)));
}

// At 240 the reply is the variant, then the type code low byte first (663 is 0x0297). At 241 it
// begins with type code 65 (0x41) and ends with the six identification bytes.
TEST(Loader, IdentifyRepliesCarryTheTypeCodeVariantAndIdentificationBytes) {
  sim::Device at240(LoaderOptions(240, 663, 5));
  EXPECT_EQ(CallAt(at240, 240, sim::kLoaderIdentify), Hex("05 97 02"));
  sim::Device at241(LoaderOptions(241, 65, 9));
  EXPECT_EQ(CallAt(at241, 241, sim::kLoaderIdentify), Hex("41 00 00 00 90 00 A1 B2 C3 D4 E5 F6"));
}

// Neither the bootloader address 252 nor the other loader address gets a reply. The device query
// frame, with address 0 and command 0, is answered by a frame from 240 with header 1 and command
// 0.
TEST(Loader, TheDeviceAnswersOnlyAtItsOwnAddress) {
  sim::Device device(LoaderOptions(240, 663));
  EXPECT_FALSE(CallAt(device, sim::kBootloaderAddress, sim::kIdentify));
  EXPECT_FALSE(CallAt(device, 241, sim::kLoaderIdentify));
  EXPECT_TRUE(CallAt(device, 240, sim::kLoaderIdentify));
  // The device query is answered from the loader's address.
  const auto replies = device.HostWrote(Hex("06 00 00 00 00 FA"), 0);
  EXPECT_EQ(simtest::ReplyBytes(replies, false), sim::BuildFrame(240, 1, 0, {}));
}

// Three 256-byte blocks go in as two 128-byte chunks each, at byte offsets 0, 256 and 512. So the
// image must equal the pattern, and the programmed addresses must list each block's start in
// order.
TEST(Loader, Loader240ErasesAndProgramsBlocksAtTheirByteOffsets) {
  sim::Device device(LoaderOptions(240, 663));
  device.PowerCycle(0);
  const std::vector<uint8_t> image = Pattern(3 * 256, 11);
  ASSERT_TRUE(CallAt(device, 240, sim::kLoaderErase));
  for (uint32_t b = 0; b < 3; ++b) {
    SendBlock(device, 240,
              std::vector<uint8_t>(image.begin() + b * 256, image.begin() + (b + 1) * 256), 128,
              b * 256);
  }
  EXPECT_EQ(device.LoaderState().Image(), image);
  EXPECT_EQ(device.LoaderState().ProgrammedAddresses(), (std::vector<uint32_t>{0, 256, 512}));

  // Erasing again leaves the flash FF up to the end of what was programmed.
  ASSERT_TRUE(CallAt(device, 240, sim::kLoaderErase));
  // Erasing again refills all 768 programmed bytes with FF, and Erasures counts both erases.
  EXPECT_EQ(device.LoaderState().Image(), std::vector<uint8_t>(3 * 256, 0xFF));
  EXPECT_EQ(device.LoaderState().Erasures(), 2);
  EXPECT_TRUE(CallAt(device, 240, sim::kLoaderFinish));
}

// A 241 block of 1536 bytes covers 1024 address units, so address 2048 is byte offset 3072. The
// 1536 bytes between the two blocks belong to address 1024, which was never sent, and read as FF.
TEST(Loader, Loader241PlacesBlocksAtThreeBytesPerTwoAddressUnits) {
  sim::Device device(LoaderOptions(241, 65));
  device.PowerCycle(0);
  const std::vector<uint8_t> first = Pattern(1536, 1);
  const std::vector<uint8_t> third = Pattern(1536, 99);
  SendBlock(device, 241, first, 128, 0);
  SendBlock(device, 241, third, 128, 2048);
  std::vector<uint8_t> expected = first;
  expected.resize(3072, 0xFF);  // the second block was never programmed
  expected.insert(expected.end(), third.begin(), third.end());
  EXPECT_EQ(device.LoaderState().Image(), expected);
  // 241 has no erase command.
  EXPECT_FALSE(CallAt(device, 241, sim::kLoaderErase));
}

// Each case gets a fresh device and must bring no reply and a non-empty refusal text. Type 663
// uses 128-byte chunks and 256-byte blocks up to 126976 bytes, and type 2195 uses 64-byte blocks
// up to 7168 bytes. Type 65 at 241 uses 1536-byte blocks at 1024-unit addresses, and type 700 has
// no geometry. The block address must be exactly three bytes, and Identify takes no argument.
TEST(Loader, RequestsOutsideTheGeometryGetNoReply) {
  struct Case {
    const char* what;
    uint8_t address;
    uint16_t type;
    uint8_t command;
    std::vector<uint8_t> args;
  } cases[] = {
      {"chunk one byte short", 240, 663, sim::kLoaderLoadChunk, Concat({0}, Pattern(127, 0))},
      {"chunk one byte long", 240, 663, sim::kLoaderLoadChunk, Concat({0}, Pattern(129, 0))},
      {"chunk 2 of a 256-byte block", 240, 663, sim::kLoaderLoadChunk,
       Concat({2}, Pattern(128, 0))},
      {"chunk 1 of a 64-byte block", 240, 2195, sim::kLoaderLoadChunk, Concat({1}, Pattern(64, 0))},
      {"chunk 12 of a 1536-byte block", 241, 65, sim::kLoaderLoadChunk,
       Concat({12}, Pattern(128, 0))},
      {"a type without geometry", 240, 700, sim::kLoaderLoadChunk, Concat({0}, Pattern(128, 0))},
      {"block off the 256-byte grid", 240, 663, sim::kLoaderProgramBlock, BlockAddress(128)},
      {"block past 126976 bytes", 240, 663, sim::kLoaderProgramBlock, BlockAddress(126976)},
      {"block past 7168 bytes", 240, 2195, sim::kLoaderProgramBlock, BlockAddress(7168)},
      {"241 block off the 1024 grid", 241, 65, sim::kLoaderProgramBlock, BlockAddress(1536)},
      {"block address of 4 bytes", 240, 663, sim::kLoaderProgramBlock, Hex("00 00 00 00")},
      {"Identify with an argument", 240, 663, sim::kLoaderIdentify, Hex("00")},
      {"unknown command", 240, 663, 5, Hex("01 00")},
  };
  for (const Case& c : cases) {
    sim::Device device(LoaderOptions(c.address, c.type));
    device.PowerCycle(0);
    EXPECT_FALSE(CallAt(device, c.address, c.command, c.args)) << c.what;
    EXPECT_FALSE(device.LoaderState().Refusal().empty()) << c.what;
  }
  // The last block of each flash is taken.
  sim::Device at663(LoaderOptions(240, 663));
  at663.PowerCycle(0);
  EXPECT_TRUE(CallAt(at663, 240, sim::kLoaderProgramBlock, BlockAddress(126976 - 256)));
  sim::Device at2195(LoaderOptions(240, 2195));
  at2195.PowerCycle(0);
  EXPECT_TRUE(CallAt(at2195, 240, sim::kLoaderProgramBlock, BlockAddress(7168 - 64)));
}

// With an 800 ms power delay and no PowerCycle, Identify goes unanswered at 100 and 899 ms and is
// answered from 900 ms on. After Finish the device leaves the bootloader, and Identify goes
// unanswered again.
TEST(Loader, PowerUpAndFinishWorkAsForTheBootloader) {
  sim::DeviceOptions options = LoaderOptions(241, 65);
  options.powerDelayMs = 800;
  sim::Device device(options);
  EXPECT_FALSE(CallAt(device, 241, sim::kLoaderIdentify, {}, 100));
  EXPECT_FALSE(CallAt(device, 241, sim::kLoaderIdentify, {}, 899));
  EXPECT_TRUE(CallAt(device, 241, sim::kLoaderIdentify, {}, 900));
  EXPECT_TRUE(CallAt(device, 241, sim::kLoaderFinish, {}, 950));
  EXPECT_FALSE(device.InBootloader());
  EXPECT_FALSE(CallAt(device, 241, sim::kLoaderIdentify, {}, 1000));
}

// Every request is written at 1000 ms. Its only emission comes writeDelayMs later for Erase and
// ProgramBlock, and replyDelayMs later for the other commands.
TEST(Loader, EraseAndProgramTakeTheWriteDelay) {
  sim::DeviceOptions options = LoaderOptions(240, 916);
  options.replyDelayMs = 3;
  options.writeDelayMs = 40;
  sim::Device device(options);
  device.PowerCycle(0);
  struct Case {
    uint8_t command;
    std::vector<uint8_t> args;
    uint32_t delayMs;
  } cases[] = {
      {sim::kLoaderIdentify, {}, 3},
      {sim::kLoaderErase, {}, 40},
      {sim::kLoaderLoadChunk, Concat({0}, Pattern(128, 0)), 3},
      {sim::kLoaderProgramBlock, BlockAddress(128), 40},
      {sim::kLoaderFinish, {}, 3},
  };
  for (const Case& c : cases) {
    const auto out = device.HostWrote(sim::BuildRequest(240, c.command, c.args), 1000);
    ASSERT_EQ(out.size(), 1u) << int{c.command};
    EXPECT_EQ(out[0].atMs, 1000 + c.delayMs) << int{c.command};
  }
}

// At a speed listed in refusedBaudRates, the host's bytes still come back as the line's echo. The
// device, however, hears nothing and logs a not-heard event with the byte count and the speed. At
// 9600 baud the same request brings both echo and reply.
TEST(Loader, TheDeviceDoesNotHearTheHostAtARefusedSpeed) {
  sim::DeviceOptions options = LoaderOptions(240, 663);
  options.echo = true;
  options.refusedBaudRates = {4800};
  sim::Device device(options);
  std::vector<std::string> log;
  device.SetFrameLog([&log](const std::string& line) { log.push_back(line); });
  const auto identify = sim::BuildRequest(240, sim::kLoaderIdentify);

  device.SetLineSpeed(4800);
  const auto unheard = device.HostWrote(identify, 10);
  ASSERT_EQ(unheard.size(), 1u);  // the line's echo only
  EXPECT_EQ(unheard[0].bytes, identify);
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back(), "10 EVT not heard: 6 bytes at 4800 baud");

  device.SetLineSpeed(9600);
  EXPECT_EQ(device.HostWrote(identify, 20).size(), 2u);
}

}  // namespace

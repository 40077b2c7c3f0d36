/*
 * Checks the ROM image writer. WriteRomFile must produce consecutive 4096-byte firmware blocks
 * followed by a 7-byte trailer, and must leave nothing behind when it fails. MakeRomImage with
 * zero blocks must give the trailer alone. FirmwareBlock must be repeatable for the same
 * arguments. BlockAddress must map a base and an index to addresses.
 */
#include "rom_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "bootloader.h"
#include "file_util.h"
#include "test_support.h"

namespace {

using simtest::Hex;

TEST(RomFile, BlocksThenSevenByteTrailer) {
  TempDir dir;
  std::string error;
  // The arguments are the trailer's byte 7, its 16-bit word 0x8102, two blocks, the base
  // 0x1D000000 and the second FirmwareBlock argument 1.
  ASSERT_TRUE(sim::WriteRomFile(dir.File("fw.rom"), 7, 0x8102, 2, 0x1D000000, 1, &error)) << error;
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(sim::ReadWholeFile(dir.File("fw.rom"), 1 << 20, bytes, error)) << error;
  ASSERT_EQ(bytes.size(), 2 * 4096u + 7);
  // The trailer is one byte, then the 16-bit word low byte first (0x8102 gives 02 81), then the
  // 32-bit base low byte first.
  EXPECT_EQ(std::vector<uint8_t>(bytes.end() - 7, bytes.end()), Hex("07 02 81 00 00 00 1D"));
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 4096), sim::FirmwareBlock(0, 1));
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 4096, bytes.begin() + 8192),
            sim::FirmwareBlock(1, 1));
  // Nothing but the file itself is left in the folder.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()),
                          std::filesystem::directory_iterator()),
            1);
}

TEST(RomFile, ZeroBlocksIsTheTrailerAlone) {
  // With no blocks the image is just the trailer; 0x89ABCDEF is stored as EF CD AB 89.
  EXPECT_EQ(sim::MakeRomImage(0xAB, 0x1234, 0, 0x89ABCDEF), Hex("AB 34 12 EF CD AB 89"));
}

TEST(RomFile, FirmwareIsRepeatableAndDiffersByBlockAndSeed) {
  const auto block = sim::FirmwareBlock(0, 1);
  ASSERT_EQ(block.size(), sim::kBlockSize);
  EXPECT_EQ(sim::FirmwareBlock(0, 1), block);
  // Changing either the block index or the second argument must change the bytes.
  EXPECT_NE(sim::FirmwareBlock(1, 1), block);
  EXPECT_NE(sim::FirmwareBlock(0, 2), block);
}

TEST(RomFile, UnwritableFolderFailsWithReasonAndLeavesNoFile) {
  // A "folder" that is a plain file can hold nothing, whoever runs the test.
  TempDir dir;
  const std::string notAFolder = dir.File("plain");
  std::ofstream(notAFolder) << "x";
  const std::string path = notAFolder + "/fw.rom";
  std::string error;
  // The target path lies under a plain file, so no file can be created there whatever the
  // permissions.
  EXPECT_FALSE(sim::WriteRomFile(path, 7, 0x8102, 1, 0, 1, &error));
  // The error text must name the path that failed.
  EXPECT_NE(error.find(path), std::string::npos) << error;
  // No temporary file left behind beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()),
                          std::filesystem::directory_iterator()),
            1);
}

struct AddressCase {
  uint32_t base;
  uint32_t index;
  uint32_t address;
};

class BlockAddressTest : public testing::TestWithParam<AddressCase> {};

TEST_P(BlockAddressTest, InvertsBit31AndSteps4096) {
  EXPECT_EQ(sim::BlockAddress(GetParam().base, GetParam().index), GetParam().address);
}

// Bit 31 is flipped and each index adds 0x1000. Index 2 from 0x1D000000 gives 0x9D002000. In the
// last case the sum wraps past 32 bits and ends at 0x80000000.
INSTANTIATE_TEST_SUITE_P(Addresses, BlockAddressTest,
                         testing::Values(AddressCase{0x1D000000, 0, 0x9D000000},
                                         AddressCase{0x1D000000, 2, 0x9D002000},
                                         AddressCase{0x9D000000, 0, 0x1D000000},
                                         AddressCase{0xFFFFF000, 1, 0x80000000}));

}  // namespace

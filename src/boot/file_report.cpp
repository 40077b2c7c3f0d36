/*
 * Builds the offline reports from a file's bytes alone. DescribeRomFile checks the length with
 * RomLengthProblem before parsing, then lists each whole block's address. DescribeSettingsFile
 * decodes the settings table and marks whether each entry's data lies inside the file.
 * DiffSettingsFiles walks both tables entry by entry. Every count passes through ListedEntries, so
 * a negative or oversized count never drives a loop past kMaxFatEntries.
 */
#include "file_report.h"

#include <algorithm>

#include "commands.h"

namespace boot {

namespace {

int32_t ListedEntries(int32_t count) {
  return std::clamp<int32_t>(count, 0, kMaxFatEntries);
}

// Whether entry `e`'s data (its length less the 4-byte tail) lies within an image of `size` bytes.
bool DataInside(const FatEntry& e, size_t size) {
  // The data starts at address less kImageStartAddress in the image. For example, address 40,
  // length 14 and a 50-byte image give 8 + 10 = 18 ≤ 50, so it is inside; the first two tests keep
  // the unsigned subtractions from wrapping.
  return e.address >= kImageStartAddress && e.length >= kEntryTailBytes &&
         e.address - kImageStartAddress + size_t{e.length} - kEntryTailBytes <= size;
}

}  // namespace

RomReport DescribeRomFile(const std::vector<uint8_t>& bytes) {
  RomReport report;
  report.fileBytes = bytes.size();
  if (const std::optional<std::string> problem = RomLengthProblem(bytes.size())) {
    report.problem = *problem;
    return report;
  }
  const std::optional<RomImage> image = ParseRomImage(bytes);
  // ParseRomImage refuses only lengths that RomLengthProblem refuses, which were handled above; if
  // it returns nothing, the report stays invalid with no problem text.
  if (!image) return report;
  report.valid = true;
  report.deviceType = image->DeviceType;
  report.deviceVersion = image->DeviceVersion;
  report.baseAddress = image->BaseAddress;
  report.chunkSize = ChunkSize(image->DeviceVersion);
  for (size_t i = 0; i < image->BlockCount(); ++i) {
    report.blockAddresses.push_back(image->BlockAddress(i));
  }
  // Once the length is accepted it is whole blocks plus the trailer, so unsentBytes comes out as
  // exactly kRomTrailerBytes.
  report.unsentOffset = image->BlockCount() * kBlockBytes;
  report.unsentBytes = bytes.size() - report.unsentOffset;
  return report;
}

SettingsReport DescribeSettingsFile(const std::vector<uint8_t>& bytes) {
  SettingsReport report;
  report.fileBytes = bytes.size();
  const std::optional<SettingsFile> file = ParseSettingsFile(bytes);
  if (!file) return report;
  report.valid = true;
  const uint8_t* fat = file->Image.data();
  report.deviceVersion = file->DeviceVersion;
  report.entryCount = FatEntryCount(fat);
  report.fatVersion = FatVersion(fat);
  for (int i = 1; i <= ListedEntries(report.entryCount); ++i) {
    const FatEntry e = FatEntryAt(fat, i);
    report.entries.push_back({i, e.address, e.length, DataInside(e, file->Image.size())});
  }
  // The file's table is checked against itself here, so the answer holds whatever device is used.
  report.refusal = SettingsFileDamage(*file);
  return report;
}

SettingsDiff DiffSettingsFiles(const SettingsFile& a, const SettingsFile& b) {
  SettingsDiff diff;
  const uint8_t* fatA = a.Image.data();
  const uint8_t* fatB = b.Image.data();
  diff.versionA = a.DeviceVersion;
  diff.versionB = b.DeviceVersion;
  diff.fatVersionA = FatVersion(fatA);
  diff.fatVersionB = FatVersion(fatB);
  diff.countA = FatEntryCount(fatA);
  diff.countB = FatEntryCount(fatB);
  const int32_t listedA = ListedEntries(diff.countA);
  const int32_t listedB = ListedEntries(diff.countB);
  for (int i = 1; i <= std::max(listedA, listedB); ++i) {
    EntryDifference d;
    d.number = i;
    d.a = FatEntryAt(fatA, i);
    d.b = FatEntryAt(fatB, i);
    // Past one side's listed count the entry is reported as present in one file only, with no byte
    // comparison.
    if (i > listedB) {
      d.kind = EntryDifference::Kind::kOnlyInA;
    } else if (i > listedA) {
      d.kind = EntryDifference::Kind::kOnlyInB;
    } else if (d.a.address != d.b.address || d.a.length != d.b.length) {
      d.kind = EntryDifference::Kind::kPlace;
    } else {
      d.kind = EntryDifference::Kind::kData;
      if (d.a.address < kImageStartAddress) continue;  // no data in the image to compare
      const size_t start = d.a.address - kImageStartAddress;
      // A length below 4 compares nothing; the 4 tail bytes are never compared.
      const size_t length = d.a.length >= kEntryTailBytes ? d.a.length - kEntryTailBytes : 0;
      const size_t endA = std::min(start + length, a.Image.size());
      const size_t endB = std::min(start + length, b.Image.size());
      // For example, an entry at 132 of length 20 compares 16 bytes from offset 100. If image B
      // ends at 110, only 10 bytes are compared and truncated is set.
      const size_t end = std::min(endA, endB);
      // One file holds bytes of the entry that the other lacks.
      d.truncated = endA != endB;
      for (size_t k = start; k < end; ++k) {
        if (a.Image[k] == b.Image[k]) continue;
        // The post-increment lets only the first mismatch see 0, so firstAddress records the
        // lowest differing settings address.
        if (d.differingBytes++ == 0) {
          d.firstAddress = static_cast<uint16_t>(k + kImageStartAddress);
        }
      }
      // Same place, same bytes and same extent: the entry is left out, as Same() expects.
      if (d.differingBytes == 0 && !d.truncated) continue;
    }
    diff.entries.push_back(d);
  }
  return diff;
}

}  // namespace boot

/*
 * Settles the SHA-256 the firmware must have, then hands out its bytes for each device. Load makes
 * the path absolute, takes a digest from PATH.sha256 through Sha256ForFile and checks it against
 * the option. It then reads the file through ReadChecked and refuses a length that fits no ROM
 * before keeping the bytes and their digest. ForDevice returns those cached bytes when nothing is
 * expected; otherwise it reads the file again through ReadChecked. Each refusal is reported
 * through the Say callback and returns nothing.
 */
#include "station/station_firmware.h"

#include <QFileInfo>
#include <algorithm>
#include <cctype>

#include "boot_texts.h"
#include "file_io.h"
#include "rom_image.h"
#include "station/station_texts.h"

namespace cli {
namespace {

// A .sha256 file is a few lines; anything larger is no such file.
constexpr uint64_t kSumsFileMaxBytes = 64 * 1024;

// Digests are compared in lower case, so upper-case hex from the option or the file still matches.
std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Only '/' separates folders here.
std::string BaseName(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

bool IsSha256Hex(const std::string& text) {
  return text.size() == 64 && std::all_of(text.begin(), text.end(), [](char c) {
           return std::isxdigit(static_cast<unsigned char>(c)) != 0;
         });
}

std::optional<std::string> Sha256ForFile(const std::string& sums, const std::string& fileName) {
  // Digest from a line with no name or the name "-", used only when the file has exactly one
  // non-blank line.
  std::optional<std::string> unnamed;
  int lines = 0;
  size_t start = 0;
  while (start < sums.size()) {
    size_t end = sums.find('\n', start);
    if (end == std::string::npos) end = sums.size();
    std::string line = sums.substr(start, end - start);
    start = end + 1;
    // Lets files with CRLF line endings parse.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.find_first_not_of(" \t") == std::string::npos) continue;
    // Counts every non-blank line, valid or not, so an unnamed digest beside any other line is
    // ignored.
    ++lines;
    // On a line shorter than 64 characters this is the whole line, which then fails IsSha256Hex.
    const std::string hex = line.substr(0, 64);
    if (!IsSha256Hex(hex)) continue;
    std::string rest = line.substr(64);
    if (rest.empty()) {
      unnamed = Lower(hex);
      continue;
    }
    // "HEX  NAME" (text mode) or "HEX *NAME" (binary mode).
    if (rest.size() < 2 || rest[0] != ' ' || (rest[1] != ' ' && rest[1] != '*')) continue;
    // For "<64 hex>  fw.rom", rest is "  fw.rom" and name is "fw.rom".
    const std::string name = rest.substr(2);
    if (name == "-") {
      unnamed = Lower(hex);
    } else if (BaseName(name) == fileName) {
      return Lower(hex);
    }
  }
  // For example, a file holding only the bare digest.
  if (lines == 1 && unnamed) return unnamed;
  return std::nullopt;
}

std::optional<StationFirmware> StationFirmware::Load(const std::string& path,
                                                     const std::string& expected, const Say& say) {
  StationFirmware firmware;
  // The absolute path is the one used for the .sha256 lookup, every re-read and every message.
  firmware.path_ = QFileInfo(QString::fromStdString(path)).absoluteFilePath().toStdString();
  const std::string sumsPath = firmware.path_ + ".sha256";
  std::optional<std::string> fromFile;
  if (QFileInfo::exists(QString::fromStdString(sumsPath))) {
    const platform::UserFile sums = platform::ReadUserFile(sumsPath, kSumsFileMaxBytes);
    if (!sums.Read()) {
      say(platform::CannotReadText(sumsPath, sums));
      return std::nullopt;
    }
    fromFile =
        Sha256ForFile(std::string(sums.bytes.begin(), sums.bytes.end()), BaseName(firmware.path_));
    // A .sha256 file that exists but names nothing stops the start instead of letting the firmware
    // run unchecked.
    if (!fromFile) {
      say(texts::kStationDigestNoLine + sumsPath + texts::kStationDigestNoLineFor +
          BaseName(firmware.path_) + ".");
      return std::nullopt;
    }
  }
  if (!expected.empty()) {
    // The option is lowered, not validated here; the file's digest is already lower-case from
    // Sha256ForFile.
    firmware.expected_ = Lower(expected);
    firmware.expectedFrom_ = texts::kStationDigestFromOptionName;
    if (fromFile && *fromFile != firmware.expected_) {
      say(texts::kStationDigestsDisagree + sumsPath + texts::kStationDigestsDisagreeMiddle +
          firmware.expected_ + texts::kStationDigestsDisagreeAnd + *fromFile + ".");
      return std::nullopt;
    }
  } else if (fromFile) {
    firmware.expected_ = *fromFile;
    firmware.expectedFrom_ = sumsPath;
  }
  // expected_ is set before this read, so the first read is checked like every later one.
  std::optional<std::vector<uint8_t>> bytes = firmware.ReadChecked(say);
  if (!bytes) return std::nullopt;
  // A file that is no firmware image fits no device: refused before the station starts, not at
  // every device.
  if (const std::optional<std::string> problem = boot::RomLengthProblem(bytes->size())) {
    say(*problem);
    return std::nullopt;
  }
  firmware.digest_ = platform::DigestOf(*bytes);
  firmware.bytes_ = std::move(*bytes);
  return firmware;
}

std::optional<std::vector<uint8_t>> StationFirmware::ForDevice(const Say& say) const {
  // Nothing is expected: the bytes read by Load, with no re-read.
  if (expected_.empty()) return bytes_;
  return ReadChecked(say);
}

std::optional<std::vector<uint8_t>> StationFirmware::ReadChecked(const Say& say) const {
  platform::UserFile file = platform::ReadUserFile(path_, boot::kRomFileMaxBytes);
  if (!file.Read()) {
    say(platform::CannotReadText(path_, file));
    return std::nullopt;
  }
  // The unchecked path used by Load when no SHA-256 is expected.
  if (expected_.empty()) return std::move(file.bytes);
  const std::string actual = platform::DigestOf(file.bytes).sha256;
  if (actual != expected_) {
    say(texts::kStationDigestMismatch + path_ + texts::kStationDigestMismatchIs + actual +
        texts::kStationDigestMismatchExpected + expected_ + " (" + expectedFrom_ + ")" +
        texts::kStationDigestMismatchEnd);
    return std::nullopt;
  }
  return std::move(file.bytes);
}

}  // namespace cli

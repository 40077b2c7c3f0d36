/*
 * Reads and writes an ini file by rereading the whole file on every call, so each read sees the
 * latest write and nothing is cached. Lines are split at line ends, the first is stripped of a
 * byte-order mark, and section and key names are compared case-insensitively and without
 * surrounding blanks. A write replaces or inserts one key and rewrites the whole file with CRLF
 * line ends, and it refuses to overwrite an existing file it could not read. Integers accept
 * decimal or hexadecimal text; an unparsable value falls back to the caller's default.
 */
#include "IniFls.h"

#include <cerrno>
#include <cstdio>
#include <vector>

#include "file_io.h"

namespace platform {
namespace {

std::string Lower(std::string s) {
  for (char& c : s) {
    // Only ASCII letters are lowered, so names that differ in the case of other letters never
    // match.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

std::string Trim(const std::string& s) {
  const char* spaces = " \t\r\n";
  const auto first = s.find_first_not_of(spaces);
  // A line of only blanks trims to empty.
  if (first == std::string::npos) return {};
  const auto last = s.find_last_not_of(spaces);
  return s.substr(first, last - first + 1);
}

bool SameName(const std::string& a, const std::string& b) {
  return Lower(Trim(a)) == Lower(Trim(b));
}

// An ini file holds a few keys and up to 32 port bindings; anything longer is no ini file of ours.
constexpr uint64_t kIniMaxBytes = 1 << 20;

// The file as lines without their line ends. A missing file, or anything that is no regular file
// of at most kIniMaxBytes (a FIFO is never waited on), reads as empty; a caller that writes
// learns from `readable` that an existing file could not be read.
std::vector<std::string> ReadLines(const std::string& fileName, bool* readable = nullptr) {
  std::vector<std::string> lines;
  const UserFile file = ReadUserFile(fileName, kIniMaxBytes);
  if (readable) *readable = file.Read();
  std::string line;
  for (const uint8_t byte : file.bytes) {
    // Bytes are split at each LF and a CR before it is dropped, so LF and CRLF files read the
    // same.
    if (byte != '\n') {
      line += static_cast<char>(byte);
      continue;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    line.clear();
  }
  // A last line without a line end is kept; a file ending in a line end gives no extra empty line.
  if (!line.empty()) {
    if (line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
  }
  // A byte-order mark is no part of the first line's text: "[Ports]" after it opens the section.
  static const std::string kByteOrderMark = "\xEF\xBB\xBF";
  if (!lines.empty() && lines.front().compare(0, kByteOrderMark.size(), kByteOrderMark) == 0) {
    lines.front().erase(0, kByteOrderMark.size());
  }
  return lines;
}

// The section name of a "[Name]" line, or nothing for any other line.
std::optional<std::string> SectionOf(const std::string& line) {
  const std::string t = Trim(line);
  // The brackets must open and close the trimmed line: "[Ports] ; x" is no section line.
  if (t.size() >= 2 && t.front() == '[' && t.back() == ']') return t.substr(1, t.size() - 2);
  return std::nullopt;
}

// Splits a "Key=Value" line; false for lines without '=' or with an empty key.
bool SplitKey(const std::string& line, std::string& key, std::string& value) {
  const auto eq = line.find('=');
  if (eq == std::string::npos) return false;
  key = Trim(line.substr(0, eq));
  value = Trim(line.substr(eq + 1));
  // A line whose key starts with ';' is a comment, even when it holds '='.
  return !key.empty() && key.front() != ';';
}

}  // namespace

std::optional<int32_t> ParseIniInteger(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int base = 10;
  if (i < text.size() && text[i] == '$') {
    base = 16;
    ++i;
  } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  // Empty text, or a sign or prefix with no digits after it, is no number.
  if (i == text.size()) return std::nullopt;
  uint64_t value = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    int digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (base == 16 && c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else if (base == 16 && c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else {
      return std::nullopt;
    }
    value = value * base + digit;
    // Checked after every digit, so value * base stays far inside 64 bits: at most 0xFFFFFFFF
    // times 16.
    if (value > 0xFFFFFFFFull) return std::nullopt;
  }
  if (base == 10) {
    // Decimal text must fit a signed 32-bit number.
    if (value > (negative ? 0x80000000ull : 0x7FFFFFFFull)) return std::nullopt;
    return static_cast<int32_t>(negative ? -static_cast<int64_t>(value) : value);
  }
  // Hexadecimal text gives the 32-bit pattern it spells, so $FFFFFFFF is -1.
  const uint32_t bits = static_cast<uint32_t>(value);
  // A sign on hex text negates the pattern: "-$1" gives 0xFFFFFFFF, which is -1.
  return static_cast<int32_t>(negative ? 0u - bits : bits);
}

TMIniFile::TMIniFile(std::string fileName) : fileName_(std::move(fileName)) {
  // A new file gets one blank line, so that it exists for later reads and writes.
  if (FileExists(fileName_)) return;
  if (!WriteFileWhole(fileName_, std::string(" \r\n"))) {
    throw IoError("Unable to create " + fileName_ + ": " + LastErrorText());
  }
}

std::optional<std::string> TMIniFile::ReadValue(const std::string& section,
                                                const std::string& key) const {
  bool inSection = false;
  // Every section header resets inSection, so a key in a later repeat of the section is found too;
  // the first match in the file wins.
  for (const std::string& line : ReadLines(fileName_)) {
    if (auto name = SectionOf(line)) {
      inSection = SameName(*name, section);
      continue;
    }
    std::string k, v;
    if (inSection && SplitKey(line, k, v) && SameName(k, key)) return v;
  }
  return std::nullopt;
}

std::vector<IniEntry> TMIniFile::ReadSection(const std::string& section) const {
  std::vector<IniEntry> entries;
  bool inSection = false;
  int number = 0;
  for (const std::string& line : ReadLines(fileName_)) {
    // number counts from 1 over every line, headers and blanks included.
    ++number;
    if (auto name = SectionOf(line)) {
      inSection = SameName(*name, section);
      continue;
    }
    std::string k, v;
    if (inSection && SplitKey(line, k, v)) entries.push_back({k, v, number});
  }
  return entries;
}

std::string TMIniFile::ReadString(const std::string& section, const std::string& key,
                                  const std::string& defaultValue) const {
  return ReadValue(section, key).value_or(defaultValue);
}

int32_t TMIniFile::ReadInteger(const std::string& section, const std::string& key,
                               int32_t defaultValue) const {
  const auto text = ReadValue(section, key);
  if (!text) return defaultValue;
  // Text that is present but does not parse also yields the default.
  return ParseIniInteger(*text).value_or(defaultValue);
}

bool TMIniFile::ReadBool(const std::string& section, const std::string& key,
                         bool defaultValue) const {
  // Any non-zero integer reads as true; text that does not parse gives the default.
  return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void TMIniFile::WriteString(const std::string& section, const std::string& key,
                            const std::string& value) {
  bool readable = false;
  std::vector<std::string> lines = ReadLines(fileName_, &readable);
  // Rewriting a file that exists but cannot be read would lose everything else in it.
  if (!readable && FileExists(fileName_)) throw IoError("Unable to write to " + fileName_);
  bool inSection = false;
  bool written = false;
  size_t sectionEnd = lines.size();  // where a new key of the section goes
  bool sectionFound = false;
  for (size_t i = 0; i < lines.size() && !written; ++i) {
    if (auto name = SectionOf(lines[i])) {
      // Only the first matching section is searched; the next header ends it.
      if (inSection) break;
      inSection = SameName(*name, section);
      if (inSection) {
        sectionFound = true;
        sectionEnd = i + 1;
      }
      continue;
    }
    if (!inSection) continue;
    std::string k, v;
    if (SplitKey(lines[i], k, v) && SameName(k, key)) {
      // The key keeps its spelling from the file, trimmed, and the old value is replaced.
      lines[i] = k + "=" + value;
      written = true;
    } else if (!Trim(lines[i]).empty()) {
      // New keys go after the section's last non-blank line, so blank lines before the next header
      // stay after them.
      sectionEnd = i + 1;
    }
  }
  if (!written) {
    if (sectionFound) {
      lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(sectionEnd), key + "=" + value);
    } else {
      // A missing section is appended at the end with its key.
      lines.push_back("[" + section + "]");
      lines.push_back(key + "=" + value);
    }
  }
  std::string text;
  // Every line, the last included, ends with CRLF.
  for (const std::string& line : lines) text += line + "\r\n";
  if (!WriteFileWhole(fileName_, text)) throw IoError("Unable to write to " + fileName_);
}

void TMIniFile::WriteInteger(const std::string& section, const std::string& key, int32_t value) {
  WriteString(section, key, std::to_string(value));
}

void TMIniFile::WriteBool(const std::string& section, const std::string& key, bool value) {
  WriteString(section, key, value ? "1" : "0");
}

void TMIniFile::ReadWindowPlacement(const std::string& section, WindowPlacement& form) const {
  int state = ReadInteger(section, "State", form.State());
  // A state outside 0 to 2 is treated as 0.
  if (state < 0 || state > 2) state = 0;
  form.SetState(state);
  // With state 2 the position and size are left as they are.
  if (state == 2) return;
  const int left = ReadInteger(section, "Left", form.Left());
  // Negative positions become 0.
  form.SetLeft(left < 0 ? 0 : left);
  const int top = ReadInteger(section, "Top", form.Top());
  form.SetTop(top < 0 ? 0 : top);
  // A window that is not resizable keeps its size.
  if (!form.Resizable()) return;
  const int width = ReadInteger(section, "Width", form.Width());
  // A negative size becomes 100.
  form.SetWidth(width < 0 ? 100 : width);
  const int height = ReadInteger(section, "Height", form.Height());
  form.SetHeight(height < 0 ? 100 : height);
}

void TMIniFile::WriteWindowPlacement(const std::string& section, const WindowPlacement& form) {
  // Width and Height are written even for a window that does not read them back.
  WriteInteger(section, "State", form.State());
  WriteInteger(section, "Left", form.Left());
  WriteInteger(section, "Top", form.Top());
  WriteInteger(section, "Width", form.Width());
  WriteInteger(section, "Height", form.Height());
}

}  // namespace platform

#pragma once
// TMIniFile: the program's settings file, a Windows-style ini file ("[Section]" lines and
// "Key=Value" lines). Section and key names match without regard to letter case. A UTF-8
// byte-order mark at the start of the file (which Windows editors write) is passed over. The store
// keeps no copy of the file: every read looks at the file, every write reaches the file at once,
// through a temporary file and a rename, so that a crash never leaves a half-written file.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace platform {

// The platform's input/output error: a file could not be created, read or written.
class IoError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What the placement routines need of a window, so that they run without a display.
class WindowPlacement {
 public:
  virtual ~WindowPlacement() = default;
  virtual int State() const = 0;  // 0 normal, 1 minimised, 2 maximised
  virtual void SetState(int state) = 0;
  virtual int Left() const = 0;
  virtual int Top() const = 0;
  virtual int Width() const = 0;  // outer size in pixels
  virtual int Height() const = 0;
  virtual void SetLeft(int v) = 0;
  virtual void SetTop(int v) = 0;
  virtual void SetWidth(int v) = 0;
  virtual void SetHeight(int v) = 0;
  virtual bool Resizable() const = 0;
};

// One "Key=Value" line of a section, as the file holds it.
struct IniEntry {
  std::string key;    // trimmed of surrounding spaces
  std::string value;  // trimmed of surrounding spaces
  int line = 0;       // 1 for the file's first line
};

class TMIniFile {
 public:
  // Opens the store on `fileName`, creating the file as one line holding a single space (bytes
  // 20 0D 0A) when it is missing. Throws IoError when it cannot be created.
  explicit TMIniFile(std::string fileName);

  const std::string& FileName() const { return fileName_; }

  // The value text of a key, trimmed of surrounding spaces; nothing when the key is absent.
  std::optional<std::string> ReadValue(const std::string& section, const std::string& key) const;
  std::string ReadString(const std::string& section, const std::string& key,
                         const std::string& defaultValue) const;
  // Every key line of `section` (all of its parts, when it comes several times), in file order.
  std::vector<IniEntry> ReadSection(const std::string& section) const;
  // Decimal, or hexadecimal after "0x", "0X" or "$", with optional leading spaces and sign. A
  // missing key, or a text that is no number, gives `defaultValue`.
  int32_t ReadInteger(const std::string& section, const std::string& key,
                      int32_t defaultValue) const;
  bool ReadBool(const std::string& section, const std::string& key, bool defaultValue) const;

  // Each throws IoError("Unable to write to <file>") when the file cannot be written.
  void WriteString(const std::string& section, const std::string& key, const std::string& value);
  void WriteInteger(const std::string& section, const std::string& key, int32_t value);
  void WriteBool(const std::string& section, const std::string& key, bool value);

  // Reads "State", then unless maximised "Left" and "Top" (negative values become 0), then for a
  // resizable window "Width" and "Height" (negative values become 100). A stored state other than
  // 0, 1 or 2 counts as normal.
  void ReadWindowPlacement(const std::string& section, WindowPlacement& form) const;
  // Writes "State", "Left", "Top", "Width" and "Height", always all five.
  void WriteWindowPlacement(const std::string& section, const WindowPlacement& form);

 private:
  std::string fileName_;
};

// Parses an integer as the store reads it; nothing when the text is no number or out of range.
std::optional<int32_t> ParseIniInteger(const std::string& text);

}  // namespace platform

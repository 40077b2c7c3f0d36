#pragma once
// Where a step gets the file it works on. A step asks its file source at the moment it needs the
// file (after the device has answered); the window's source shows the open-file dialog then and
// reads the chosen file once, the command line's hands over the bytes it read before it touched
// the port. Either way the step works on bytes it was given and never opens the path again.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "digest.h"
#include "user_interface.h"

namespace platform {

struct ChosenFile {
  std::string path;
  std::vector<uint8_t> bytes;
  Digest digest;  // of `bytes`
  // Empty when the file was read; else the message that refuses it, naming the file.
  std::string refusal;
};

class FileSource {
 public:
  virtual ~FileSource() = default;
  // The file for a step of this kind, of at most `maxBytes`; nothing when the user gave none
  // (the dialog was closed).
  virtual std::optional<ChosenFile> Choose(FileKind kind, uint64_t maxBytes) = 0;
};

// The open-file dialog of `ui`, then the chosen file read once with ReadUserFile's checks.
class DialogFileSource : public FileSource {
 public:
  explicit DialogFileSource(UserInterface& ui) : ui_(ui) {}
  std::optional<ChosenFile> Choose(FileKind kind, uint64_t maxBytes) override;

 private:
  UserInterface& ui_;
};

// A file read before the step began (under the limit of its kind), handed over once, whatever kind
// is asked for; nothing when it was made empty (a step that needs no file) or has been handed over.
class GivenFileSource : public FileSource {
 public:
  GivenFileSource() = default;
  GivenFileSource(std::string path, std::vector<uint8_t> bytes);
  std::optional<ChosenFile> Choose(FileKind kind, uint64_t maxBytes) override;

 private:
  std::optional<ChosenFile> file_;
};

}  // namespace platform

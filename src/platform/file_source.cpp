#include "file_source.h"

#include "file_io.h"

namespace platform {

std::optional<ChosenFile> DialogFileSource::Choose(FileKind kind, uint64_t maxBytes) {
  const std::optional<std::string> path = ui_.ChooseFile(kind);
  if (!path) return std::nullopt;
  ChosenFile chosen;
  chosen.path = *path;
  UserFile file = ReadUserFile(*path, maxBytes);
  if (!file.Read()) {
    chosen.refusal = CannotReadText(*path, file);
    return chosen;
  }
  chosen.bytes = std::move(file.bytes);
  chosen.digest = DigestOf(chosen.bytes);
  return chosen;
}

GivenFileSource::GivenFileSource(std::string path, std::vector<uint8_t> bytes) {
  file_.emplace();
  file_->path = std::move(path);
  file_->digest = DigestOf(bytes);
  file_->bytes = std::move(bytes);
}

std::optional<ChosenFile> GivenFileSource::Choose(FileKind, uint64_t) {
  // Read by the caller under the same limit, before the port was touched. Handed over, not
  // copied: a firmware image may be large.
  std::optional<ChosenFile> file = std::move(file_);
  file_.reset();
  return file;
}

}  // namespace platform

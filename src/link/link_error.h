#pragma once
// Failures of the device link. LinkError carries its kind, so that callers can tell failures apart
// without reading texts, and the text the user is shown, made from the kind where the error is
// built; the steps catch it where their behaviour says so. Mistakes of the calling code (a request
// past 256 bytes, a second transaction started inside a running one) are std::logic_error and are
// never shown as a link failure.

#include <stdexcept>
#include <string>

namespace dl {

enum class LinkErrorKind {
  kNoReply,       // no first reply byte before the deadline, or a length byte too small
  kByteGap,       // a later reply byte missed the between-bytes time-out
  kBadChecksum,   // the reply's bytes do not sum to 0 modulo 256
  kZeroHeader,    // the reply's address and header are all zero
  kBusy,          // the reply's command byte is 255: the device is busy
  kWriteFailed,   // the open port took no bytes of the request (its device gone)
  kShortReply,    // a read past the reply's data
  kProgramFailed  // the device answered that it could not write a program block
};

// The text the user is shown for a failure of `kind`, byte for byte. `detail` is the number the
// text carries in brackets: the header length for kZeroHeader (4, or 2 with a short header) and
// the read position for kShortReply; the other kinds ignore it. kProgramFailed has no text of the
// link's: the device's answer gives it (boot::ProgramBlockFailure); it gives "".
std::string LinkErrorText(LinkErrorKind kind, int detail = 0);

// A stable name of `kind` for machine-readable output: "noReply", "byteGap", "badChecksum",
// "zeroHeader", "busy", "writeFailed", "shortReply", "programFailed".
const char* LinkErrorName(LinkErrorKind kind);

class LinkError : public std::runtime_error {
 public:
  explicit LinkError(LinkErrorKind kind, int detail = 0)
      : std::runtime_error(LinkErrorText(kind, detail)), kind_(kind) {}

  LinkErrorKind Kind() const { return kind_; }

 protected:
  // A failure whose text is not one of the link's own.
  LinkError(LinkErrorKind kind, const std::string& text) : std::runtime_error(text), kind_(kind) {}

 private:
  LinkErrorKind kind_;
};

// The reply ended before the data that its reader expected: the device answered with a frame
// that is shorter than the command's reply.
class ShortReplyError : public LinkError {
 public:
  explicit ShortReplyError(int readPos) : LinkError(LinkErrorKind::kShortReply, readPos) {}
};

}  // namespace dl

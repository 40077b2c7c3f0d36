#pragma once
// Failures of the device link. LinkError carries the text the user is shown; the steps catch it
// where their behaviour says so. Mistakes of the calling code (a request past 256 bytes, a second
// transaction started inside a running one) are std::logic_error and are never shown as a link
// failure.

#include <stdexcept>
#include <string>

namespace dl {

class LinkError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The reply ended before the data that its reader expected: the device answered with a frame
// that is shorter than the command's reply.
class ShortReplyError : public LinkError {
 public:
  using LinkError::LinkError;
};

}  // namespace dl

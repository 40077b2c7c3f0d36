/*
 * Records every frame and failed exchange of the device link in a fixed ring of entries, and
 * formats an entry as text only when it is shown live or the kept lines are asked for. TracingLink
 * wraps the engine's steps: Transact and TransactOnce reset the attempt count, and Exchange
 * numbers each attempt. SendFrame logs the request and raises inSend_, so that a frame received
 * inside it is logged as the echo. ReceiveFrame logs replies and receive failures, and Exchange
 * adds a failure line only when ReceiveFrame has not already logged the reply's failure.
 */
#include "frame_trace.h"

#include <cctype>
#include <chrono>

#include "link_error.h"

namespace dl {
namespace {

// Taken when the program starts, before main.
const std::chrono::steady_clock::time_point kProgramStart = std::chrono::steady_clock::now();

// Two upper-case hex digits per byte, separated by spaces: {0x06, 0xFC} gives "06 FC".
std::string HexBytes(const uint8_t* bytes, int count) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(static_cast<size_t>(count) * 3);
  for (int i = 0; i < count; ++i) {
    if (i) text += ' ';
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 15];
  }
  return text;
}

// The length of the frame at `frame`: its length byte, 0 meaning 256.
int FrameLength(const uint8_t* frame) {
  return frame[0] == 0 ? TDLBaseInterface::kBufferBytes : frame[0];
}

// Raises a flag for the lifetime of this object, and lowers it on every way out.
class RaisedFlag {
 public:
  explicit RaisedFlag(bool& flag) : flag_(flag) { flag_ = true; }
  ~RaisedFlag() { flag_ = false; }
  RaisedFlag(const RaisedFlag&) = delete;
  RaisedFlag& operator=(const RaisedFlag&) = delete;

 private:
  bool& flag_;
};

}  // namespace

uint64_t MsSinceStart() {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now() - kProgramStart)
                                   .count());
}

FrameTrace::FrameTrace(std::FILE* live, std::string prefix)
    : live_(live), prefix_(std::move(prefix)), ring_(kKeptLines) {}

FrameTrace::Entry& FrameTrace::Next(int attempt, const char* tag) {
  size_t slot;
  // Until the ring is full, entries go after the newest; e.g. with first_ 0 and count_ 3 the slot
  // is 3.
  if (count_ < kKeptLines) {
    slot = (first_ + count_) % kKeptLines;
    ++count_;
  } else {
    slot = first_;  // the oldest line makes room
    // Once kKeptLines entries are held, each new one overwrites the oldest and first_ moves on,
    // wrapping at kKeptLines.
    first_ = (first_ + 1) % kKeptLines;
  }
  Entry& entry = ring_[slot];
  entry.ms = MsSinceStart();
  entry.attempt = attempt;
  entry.tag = tag;
  // clear() keeps each vector's and string's capacity, so the buffers are reused.
  entry.bytes.clear();
  entry.error.clear();
  return entry;
}

std::string FrameTrace::LineText(const Entry& entry) {
  // An entry with an error shows the error in place of the bytes.
  const std::string rest = entry.error.empty()
                               ? HexBytes(entry.bytes.data(), static_cast<int>(entry.bytes.size()))
                               : entry.error;
  return std::to_string(entry.ms) + " #" + std::to_string(entry.attempt) + " " + entry.tag + " " +
         rest;
}

void FrameTrace::Live(const Entry& entry) const {
  if (!live_) return;
  // Flushed at once so each line shows as it happens.
  std::fputs((prefix_ + LineText(entry) + "\n").c_str(), live_);
  std::fflush(live_);
}

void FrameTrace::Sent(const uint8_t* bytes, int count, int attempt) {
  Entry& entry = Next(attempt, "H>D");
  entry.bytes.assign(bytes, bytes + count);
  Live(entry);
}

void FrameTrace::Echo(const uint8_t* bytes, int count, int attempt) {
  Entry& entry = Next(attempt, "echo");
  entry.bytes.assign(bytes, bytes + count);
  Live(entry);
}

void FrameTrace::Received(const uint8_t* bytes, int count, int attempt) {
  Entry& entry = Next(attempt, "D>H");
  entry.bytes.assign(bytes, bytes + count);
  Live(entry);
}

void FrameTrace::Failed(const std::string& error, int attempt) {
  Entry& entry = Next(attempt, "---");
  entry.error = error;
  Live(entry);
}

void FrameTrace::Clear() {
  // Only the indices are reset; the entries keep their buffers for reuse.
  first_ = 0;
  count_ = 0;
}

std::string FrameTrace::FileText(const std::string& title) const {
  return "# " + title +
         "\n# ms since the start, attempt, H>D sent / echo / D>H received / --- failed "
         "exchange\n" +
         Text();
}

std::string TraceFileStem(const std::string& moment, const std::string& port) {
  std::string name = port;
  // E.g. "/dev/pts/3" gives "pts/3", then "pts_3"; "/tmp/a.b" gives "a.b", then "a_b".
  if (name.rfind("/dev/", 0) == 0) {
    name = name.substr(5);
  } else if (const size_t slash = name.rfind('/'); slash != std::string::npos) {
    name = name.substr(slash + 1);
  }
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-') c = '_';
  }
  return "trace_" + moment + (name.empty() ? "" : "_" + name);
}

std::string FrameTrace::Text() const {
  std::string text;
  // Oldest first: index i counts from first_ and wraps at kKeptLines.
  for (size_t i = 0; i < count_; ++i) text += LineText(ring_[(first_ + i) % kKeptLines]) + "\n";
  return text;
}

void TracingLink::Transact(const RequestTiming& timing) {
  // Starting at 0 lets each Exchange of this transaction number its attempt from 1.
  attempt_ = 0;
  TDL_RS::Transact(timing);
}

void TracingLink::TransactOnce(const RequestTiming& timing) {
  attempt_ = 0;
  TDL_RS::TransactOnce(timing);
}

void TracingLink::Exchange() {
  ++attempt_;
  // Cleared per attempt, so a failure logged in an earlier attempt does not silence this one.
  failureTraced_ = false;
  try {
    TDL_RS::Exchange();
  } catch (const LinkError& e) {
    // A reply that came but was refused (an all-zero header, the busy mark).
    if (!failureTraced_) trace_.Failed(e.what(), attempt_);
    throw;
  }
}

void TracingLink::SendFrame() {
  // Logged before sending, so the request line precedes its echo and any failure of the send.
  trace_.Sent(TxBuffer(), FrameLength(TxBuffer()), attempt_);
  // A frame received while the request is sent is its echo.
  const RaisedFlag sending(inSend_);
  // inSend_ is lowered when this returns or throws.
  TDL_RS::SendFrame();
}

void TracingLink::ReceiveFrame() {
  try {
    TDL_RS::ReceiveFrame();
  } catch (const LinkError& e) {
    trace_.Failed(inSend_ ? std::string("echo: ") + e.what() : std::string(e.what()), attempt_);
    // Only a reply's failure marks the exchange traced; an echo's failure leaves the flag down.
    if (!inSend_) failureTraced_ = true;
    throw;
  }
  const uint8_t* rx = RxBuffer();
  if (inSend_) {
    trace_.Echo(rx, FrameLength(rx), attempt_);
  } else {
    trace_.Received(rx, FrameLength(rx), attempt_);
  }
}

}  // namespace dl

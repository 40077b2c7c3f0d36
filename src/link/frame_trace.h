#pragma once
// The frames on the wire of one run. The last kKeptLines lines are kept in memory, to be written to
// a trace file when the command fails; with --trace every line is also written at once to the
// message stream. A line: milliseconds since the program started, the attempt number of the
// exchange (1 to 3), and what happened:
//
//   1520 #1 H>D 06 FC 01 00 01 FC          a request sent
//   1522 #1 echo 06 FC 01 00 01 FC         its echo on the RS485 line
//   1530 #1 D>H 0D FC 01 00 01 07 ...      the reply
//   1630 #2 --- RS232. Нет связи. ...      a reply that did not come, or was refused

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "DL_RS232.h"

namespace dl {

class FrameTrace {
 public:
  static constexpr size_t kKeptLines = 400;

  // `live`: where each line goes at once (null: nowhere); `prefix` goes before each live line.
  FrameTrace(std::FILE* live, std::string prefix);

  void Sent(const uint8_t* bytes, int count, int attempt);
  void Echo(const uint8_t* bytes, int count, int attempt);
  void Received(const uint8_t* bytes, int count, int attempt);
  void Failed(const std::string& error, int attempt);

  bool Empty() const { return count_ == 0; }
  // Forgets the lines kept: the window's trace starts anew with each step.
  void Clear();
  // The lines kept, one per line.
  std::string Text() const;
  // What a trace file holds: "# " and `title` (the program, its command, the port and how it
  // ended), a line that explains the columns, then Text().
  std::string FileText(const std::string& title) const;

 private:
  // A line as it happened; its text is made only when it is shown, so that a run without --trace
  // spends no time formatting frames that are never read.
  struct Entry {
    uint64_t ms = 0;
    int attempt = 0;
    const char* tag = "";
    std::vector<uint8_t> bytes;  // a frame
    std::string error;           // or a failure
  };

  Entry& Next(int attempt, const char* tag);
  void Live(const Entry& entry) const;
  static std::string LineText(const Entry& entry);

  std::FILE* live_;
  std::string prefix_;
  // The last kKeptLines entries in a ring: `first_` is the oldest of `count_`. The entries keep
  // their buffers when they are reused.
  std::vector<Entry> ring_;
  size_t first_ = 0;
  size_t count_ = 0;
};

// Milliseconds since the program started.
uint64_t MsSinceStart();

// The name of a trace file without its extension: "trace_" and `moment` (the backups' naming of
// the local time, "2021_03_05_09_07"), then the port's name under /dev, or the file name of a
// path elsewhere, with every character but letters, digits and '-' made '_':
// "trace_2021_03_05_09_07_ttyACM0", "..._pts_3". A port given as "COM3" stays "COM3"; an empty
// port adds nothing.
std::string TraceFileStem(const std::string& moment, const std::string& port);

// The device link with every frame and failed exchange reported to a FrameTrace. It hooks the
// engine's virtual steps (Transact, Exchange, SendFrame, ReceiveFrame) and changes nothing of
// what they do.
class TracingLink : public TDL_RS {
 public:
  TracingLink(const LinkPlatform& platform, FrameTrace& trace) : TDL_RS(platform), trace_(trace) {}

  using TDL_RS::Transact;
  using TDL_RS::TransactOnce;
  void Transact(const RequestTiming& timing) override;
  void TransactOnce(const RequestTiming& timing) override;
  void Exchange() override;
  void SendFrame() override;
  void ReceiveFrame() override;

 private:
  FrameTrace& trace_;
  int attempt_ = 0;
  bool inSend_ = false;         // the frame being received is the echo of our request
  bool failureTraced_ = false;  // the failure of this exchange has been traced already
};

}  // namespace dl

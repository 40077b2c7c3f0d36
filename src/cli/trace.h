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
#include <deque>
#include <string>

#include "DL_RS232.h"

namespace cli {

class FrameTrace {
 public:
  static constexpr size_t kKeptLines = 400;

  // `live`: where each line goes at once (null: nowhere); `prefix` goes before each live line.
  FrameTrace(std::FILE* live, std::string prefix);

  void Sent(const uint8_t* bytes, int count, int attempt);
  void Echo(const uint8_t* bytes, int count, int attempt);
  void Received(const uint8_t* bytes, int count, int attempt);
  void Failed(const std::string& error, int attempt);

  bool Empty() const { return lines_.empty(); }
  // The lines kept, one per line.
  std::string Text() const;

 private:
  void Add(int attempt, const char* tag, const std::string& rest);

  std::FILE* live_;
  std::string prefix_;
  std::deque<std::string> lines_;
};

// Milliseconds since the program started.
uint64_t MsSinceStart();

// The device link with every frame and failed exchange reported to a FrameTrace. It hooks the
// engine's virtual steps (Transact, Exchange, SendFrame, ReceiveFrame) and changes nothing of
// what they do.
class TracingLink : public dl::TDL_RS {
 public:
  TracingLink(const dl::LinkPlatform& platform, FrameTrace& trace)
      : dl::TDL_RS(platform), trace_(trace) {}

  void Transact() override;
  void TransactOnce() override;
  void Exchange() override;
  void SendFrame() override;
  void ReceiveFrame() override;

 private:
  FrameTrace& trace_;
  int attempt_ = 0;
  bool inSend_ = false;         // the frame being received is the echo of our request
  bool failureTraced_ = false;  // the failure of this exchange has been traced already
};

}  // namespace cli

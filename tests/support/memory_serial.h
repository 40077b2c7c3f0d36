#pragma once
// An in-memory serial port system for tests and for the in-process device model: ports are paths
// with a MemoryLine behind each; bytes that the peer delivers become readable at a given tick of a
// VirtualClock, and waiting for them moves that clock instead of spending real time.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "clock.h"
#include "serial_handle.h"

namespace platform {

// One port as seen from the wire: what the host wrote, what it will read, and the state of the
// lines and settings, with a log of the calls made on it.
class MemoryLine {
 public:
  bool present = true;  // false: no device has this path
  bool taken = false;   // true: another program holds the port
  std::set<uint32_t> refusedBaudRates;
  LineSettings settings{9600, 8, 0, 0};
  bool dtr = false;
  bool rts = false;
  uint32_t rxQueue = 0, txQueue = 0;
  bool readsReturnAtOnce = false;

  // Called with every block the host writes, at the tick of the write.
  std::function<void(const std::vector<uint8_t>& bytes, uint32_t tick)> onWrite;
  std::vector<std::vector<uint8_t>> writes;  // every write, in order
  // One entry per call, such as "open", "queues 1048576 1048576", "settings 19200 8 0 2",
  // "at-once", "dtr 1", "rts 0", "purge-in", "purge-out", "write 6", "close".
  std::vector<std::string> events;

  // Makes `bytes` readable from tick `atTick` on, after everything delivered before.
  void Deliver(const std::vector<uint8_t>& bytes, uint32_t atTick);
  // Bytes delivered and not yet read, arrived or not.
  size_t Pending() const { return incoming_.size(); }

 private:
  friend class MemorySerialHandle;
  struct Timed {
    uint32_t tick;
    uint8_t byte;
  };
  std::deque<Timed> incoming_;
};

class MemorySerialHandle : public SerialHandle {
 public:
  explicit MemorySerialHandle(VirtualClock& clock) : clock_(clock) {}

  // Adds (or returns) the line behind `path`.
  MemoryLine& Line(const std::string& path);
  // The line behind `path`; null when none was ever added.
  const MemoryLine* Find(const std::string& path) const;
  // The line of the open port; null when closed.
  MemoryLine* OpenLine() { return open_; }
  const std::string& OpenPath() const { return openPath_; }
  int openCount = 0;
  // The path of every Open call, whether the port was there or not, in order.
  std::vector<std::string> openAttempts;
  // Called at each Open with its path before the line is looked at: a test can make a port
  // appear at a given attempt.
  std::function<void(const std::string& path)> onOpen;

  bool Probe(const std::string& path) override;
  bool Open(const std::string& path) override;
  void Close() override;
  bool IsOpen() const override { return open_ != nullptr; }
  bool SetQueueSizes(uint32_t rxBytes, uint32_t txBytes) override;
  bool GetLineSettings(LineSettings& out) override;
  bool SetLineSettings(const LineSettings& settings) override;
  bool SetReadReturnsAtOnce() override;
  bool SetDtr(bool raised) override;
  bool SetRts(bool raised) override;
  bool PurgeInput() override;
  bool PurgeOutput() override;
  int Read(uint8_t* buffer, int max) override;
  int Write(const uint8_t* data, int count) override;
  bool WaitReadable(uint32_t timeoutMs) override;

 private:
  VirtualClock& clock_;
  std::map<std::string, std::unique_ptr<MemoryLine>> lines_;
  MemoryLine* open_ = nullptr;
  std::string openPath_;
};

}  // namespace platform

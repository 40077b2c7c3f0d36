/*
 * An in-memory serial port. A MemoryLine queues incoming bytes, each tagged with the tick at which
 * it becomes readable, and records every operation as an event string. MemorySerialHandle keeps
 * one line per path, creating it on first use, and has at most one open at a time. Every operation
 * on a closed handle fails without effect. Reads, purges and waits compare queued ticks with the
 * handle's clock, and WaitReadable moves that clock forward instead of sleeping.
 */
#include "memory_serial.h"

namespace platform {

void MemoryLine::Deliver(const std::vector<uint8_t>& bytes, uint32_t atTick) {
  // A byte never overtakes one delivered before it.
  if (!incoming_.empty() && TickAfter(incoming_.back().tick, atTick))
    atTick = incoming_.back().tick;
  for (uint8_t b : bytes) incoming_.push_back({atTick, b});
}

MemoryLine& MemorySerialHandle::Line(const std::string& path) {
  auto& slot = lines_[path];
  // Line creates a line on first request; Find only looks one up and returns null when there is
  // none.
  if (!slot) slot = std::make_unique<MemoryLine>();
  return *slot;
}

const MemoryLine* MemorySerialHandle::Find(const std::string& path) const {
  const auto it = lines_.find(path);
  return it == lines_.end() ? nullptr : it->second.get();
}

bool MemorySerialHandle::Probe(const std::string& path) {
  const auto it = lines_.find(path);
  // A line can be opened only if it exists, is marked present and is not marked taken.
  return it != lines_.end() && it->second->present && !it->second->taken;
}

bool MemorySerialHandle::Open(const std::string& path) {
  // Any previous line is closed first. The attempt is logged and onOpen runs before the probe, so
  // the hook can change the line in time to affect the result.
  Close();
  openAttempts.push_back(path);
  if (onOpen) onOpen(path);
  if (!Probe(path)) return false;
  // The probe succeeded, so the entry exists and indexing creates nothing.
  open_ = lines_[path].get();
  openPath_ = path;
  ++openCount;
  open_->events.push_back("open");
  return true;
}

void MemorySerialHandle::Close() {
  if (!open_) return;
  open_->events.push_back("close");
  open_ = nullptr;
  openPath_.clear();
}

bool MemorySerialHandle::SetQueueSizes(uint32_t rxBytes, uint32_t txBytes) {
  if (!open_) return false;
  open_->rxQueue = rxBytes;
  open_->txQueue = txBytes;
  open_->events.push_back("queues " + std::to_string(rxBytes) + " " + std::to_string(txBytes));
  return true;
}

bool MemorySerialHandle::GetLineSettings(LineSettings& out) {
  if (!open_) return false;
  out = open_->settings;
  return true;
}

bool MemorySerialHandle::SetLineSettings(const LineSettings& s) {
  if (!open_) return false;
  // A refused baud rate keeps the previous rate, but the other settings are still applied and the
  // event logs the rate kept. The call then returns false.
  const bool refused = open_->refusedBaudRates.count(s.baudRate) != 0;
  const uint32_t baud = refused ? open_->settings.baudRate : s.baudRate;
  open_->settings = s;
  open_->settings.baudRate = baud;
  open_->events.push_back("settings " + std::to_string(baud) + " " + std::to_string(s.byteSize) +
                          " " + std::to_string(s.parity) + " " + std::to_string(s.stopBits));
  return !refused;
}

bool MemorySerialHandle::SetReadReturnsAtOnce() {
  if (!open_) return false;
  open_->readsReturnAtOnce = true;
  open_->events.push_back("at-once");
  return true;
}

bool MemorySerialHandle::SetDtr(bool raised) {
  if (!open_) return false;
  open_->dtr = raised;
  open_->events.push_back(raised ? "dtr 1" : "dtr 0");
  return true;
}

bool MemorySerialHandle::SetRts(bool raised) {
  if (!open_) return false;
  open_->rts = raised;
  open_->events.push_back(raised ? "rts 1" : "rts 0");
  return true;
}

bool MemorySerialHandle::PurgeInput() {
  if (!open_) return false;
  // Only what has arrived is in the queue; bytes still on their way come later.
  const uint32_t now = clock_.TickMs();
  // Only bytes whose tick is not after now are dropped; bytes still due later survive the purge.
  while (!open_->incoming_.empty() && !TickAfter(open_->incoming_.front().tick, now)) {
    open_->incoming_.pop_front();
  }
  open_->events.push_back("purge-in");
  return true;
}

bool MemorySerialHandle::PurgeOutput() {
  if (!open_) return false;
  open_->events.push_back("purge-out");
  return true;
}

int MemorySerialHandle::Read(uint8_t* buffer, int max) {
  if (!open_) return 0;
  const uint32_t now = clock_.TickMs();
  int n = 0;
  // Reading returns at most `max` bytes that have arrived by now and never waits for more.
  while (n < max && !open_->incoming_.empty() && !TickAfter(open_->incoming_.front().tick, now)) {
    buffer[n++] = open_->incoming_.front().byte;
    open_->incoming_.pop_front();
  }
  return n;
}

int MemorySerialHandle::Write(const uint8_t* data, int count) {
  if (!open_) return -1;
  std::vector<uint8_t> bytes(data, data + count);
  open_->writes.push_back(bytes);
  open_->events.push_back("write " + std::to_string(count));
  // The write hook sees the bytes at the current tick. Replies it delivers become readable at the
  // ticks they carry.
  if (open_->onWrite) open_->onWrite(bytes, clock_.TickMs());
  return count;
}

bool MemorySerialHandle::WaitReadable(uint32_t timeoutMs) {
  // With no open line, the full timeout passes and nothing becomes readable.
  if (!open_) {
    clock_.Advance(timeoutMs);
    return false;
  }
  const uint32_t now = clock_.TickMs();
  if (!open_->incoming_.empty()) {
    const uint32_t next = open_->incoming_.front().tick;
    // A byte already due returns true at once. One due within the timeout moves the clock to its
    // tick. For example, with now at 100 and the next byte at 130, a timeout of 50 sets the clock
    // to 130 and returns true, while a timeout of 20 moves it to 120 and returns false.
    if (!TickAfter(next, now)) return true;
    if (!TickAfter(next, now + timeoutMs)) {
      clock_.Set(next);
      return true;
    }
  }
  clock_.Advance(timeoutMs);
  return false;
}

}  // namespace platform

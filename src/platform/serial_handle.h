#pragma once
// The serial port as the device link sees it. One object stands for one port at a time; the link
// opens, configures, reads and writes through it and never touches the operating system itself.

#include <cstdint>
#include <string>

namespace platform {

// Parity codes as the link stores them: 0 none, 1 odd, 2 even, 3 mark, 4 space.
// Stop-bit codes: 0 one, 1 one and a half, 2 two.
struct LineSettings {
  uint32_t baudRate = 0;  // bits per second
  uint8_t byteSize = 8;   // data bits per character
  uint8_t parity = 0;
  uint8_t stopBits = 0;
};

class SerialHandle {
 public:
  virtual ~SerialHandle() = default;

  // True when a port exists at `path` and nobody holds it: opened without taking it, closed at
  // once.
  virtual bool Probe(const std::string& path) = 0;
  // Opens `path` for reading and writing, exclusively. False when it does not exist or is taken.
  // An open handle is closed first.
  virtual bool Open(const std::string& path) = 0;
  virtual void Close() = 0;
  virtual bool IsOpen() const = 0;

  // Driver queue sizes in bytes. False on a closed port.
  virtual bool SetQueueSizes(uint32_t rxBytes, uint32_t txBytes) = 0;
  // Reads the port's current line settings. False on a closed port.
  virtual bool GetLineSettings(LineSettings& out) = 0;
  // Applies line settings; a value the driver refuses leaves the old one in force. False on a
  // closed port or when anything was refused.
  virtual bool SetLineSettings(const LineSettings& settings) = 0;
  // Makes every read return at once with what has arrived, and writes unlimited in time.
  virtual bool SetReadReturnsAtOnce() = 0;

  virtual bool SetDtr(bool raised) = 0;
  virtual bool SetRts(bool raised) = 0;
  virtual bool PurgeInput() = 0;   // discards bytes received and not yet read
  virtual bool PurgeOutput() = 0;  // discards bytes not yet sent

  // Reads up to `max` bytes that have already arrived; never waits. Returns the count (0 when none
  // or on a closed port).
  virtual int Read(uint8_t* buffer, int max) = 0;
  // Writes `count` bytes; returns the count written, -1 on failure.
  virtual int Write(const uint8_t* data, int count) = 0;
  // Waits until a byte can be read or `timeoutMs` milliseconds have passed; true when readable.
  // When nothing can arrive (a closed port, a device that has gone) it still waits out the time,
  // so that a caller's polling loop never spins.
  virtual bool WaitReadable(uint32_t timeoutMs) = 0;
};

}  // namespace platform

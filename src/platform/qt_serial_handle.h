#pragma once
// The real serial port, on QSerialPort: /dev/tty* devices and pseudo-terminals alike. An open takes
// the port exclusively (QSerialPort's lock plus an advisory lock on the device node), so a second
// program cannot use it at the same time. Only a serial line is opened (serial_port_node.h: never
// the console, /dev/null or a regular file), and none that another program has open without a
// lock (port_openers.h). A probe opens only such a node, and only to see whether it could be taken.

#include <QSerialPort>
#include <array>
#include <cstddef>
#include <memory>

#include "node_open_watch.h"
#include "serial_handle.h"

namespace platform {

class QtSerialHandle : public SerialHandle {
 public:
  QtSerialHandle();
  ~QtSerialHandle() override;

  bool Probe(const std::string& path) override;
  bool Open(const std::string& path) override;
  void Close() override;
  bool IsOpen() const override;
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
  // Raises or drops a modem line (TIOCM_DTR, TIOCM_RTS).
  bool SetModemLine(int line, bool raised);
  // Moves up to `max` read-ahead bytes to `buffer`; returns how many.
  int TakeAhead(uint8_t* buffer, int max);

  std::unique_ptr<QSerialPort> port_;
  std::string openPath_;
  int lockFd_ = -1;  // a descriptor of the device node that holds the advisory lock
  // Whether others opened the node since /proc last showed it free (see Open).
  NodeOpenWatch openWatch_;
  bool hasModemLines_ = true;  // false once the open port has refused a modem line
  // Bytes taken from the descriptor beyond what a Read asked for (a reply that came with its
  // echo), handed out first by the next Read. Filled only while QSerialPort's own buffer is empty,
  // so whatever that buffer holds arrived after them.
  std::array<uint8_t, 1024> ahead_{};
  size_t aheadFirst_ = 0;
  size_t aheadEnd_ = 0;
};

}  // namespace platform

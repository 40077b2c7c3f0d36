#pragma once
// TDL_RS: the transaction engine. It starts a request for a device address and a command, sends
// the finished frame, receives the reply under two time-outs, checks it, repeats a failed exchange
// and reports every failure as a LinkError with a fixed text.
//
// Line modes: 0 RS232 (point to point), 1 an RS485 bus without echo, 2 an RS485 bus on which the
// PC hears its own request; in mode 2 every request is sent with RTS raised and its echo is read
// and thrown away before the reply is awaited.

#include <cstdint>
#include <optional>
#include <string>

#include "DL_RS232_loaders.h"
#include "DL_RS_Base.h"

namespace platform {
class Progress;
}

namespace dl {

// The line modes of SetLineMode.
inline constexpr uint8_t kLineModeRs232 = 0;
inline constexpr uint8_t kLineModeRs485 = 1;
inline constexpr uint8_t kLineModeRs485Echo = 2;

// How one request waits for its reply and how often it is tried. Each request is given its own,
// so no request inherits the reply time of an earlier one.
struct RequestTiming {
  uint32_t replyTimeoutMs;  // for the first byte of the reply, before the request's allowance
  int attempts = 3;         // exchanges before the failure goes to the caller (Transact only)
};

class TDL_RS : public TDL_RS_Base {
 public:
  static constexpr uint32_t kLinePauseMs = 2;         // before the first attempt, modes 1 and 2
  static constexpr uint32_t kOncePauseMs = 20;        // before TransactOnce, modes 1 and 2
  static constexpr uint32_t kBetweenAttemptsMs = 50;  // after a failed attempt
  static constexpr int kAttempts = 3;
  static constexpr uint32_t kWaitSliceMs = 1;  // longest wait between two looks at the window

  explicit TDL_RS(const LinkPlatform& platform, platform::MenuItem* menuParent1 = nullptr,
                  platform::MenuItem* menuParent2 = nullptr);

  // 0, 1 and 2 are taken; any other value gives 0.
  void SetLineMode(uint8_t mode);

  void PutRawByte(uint8_t value) override;
  uint8_t GetRawByte() override;
  // A zero-terminated single-byte (Windows-1251) text from ReadPos on, as UTF-8; the zero is
  // consumed.
  void GetString(std::string& out) override;
  // BeginFrame, the address, the header word 1 (unless ShortHeader), the command. Throws
  // std::logic_error, leaving TxBuffer untouched, when called inside a running transaction (from a
  // message handler while the link waits for a reply).
  void BeginRequest(uint8_t address, uint8_t command) override;
  // EndFrame, then up to timing.attempts exchanges 50 ms apart, each waiting for its reply as
  // timing.replyTimeoutMs says; the last failure goes to the caller as it is. Afterwards ReadPos
  // stands on the first data byte of the reply.
  virtual void Transact(const RequestTiming& timing);
  // EndFrame and a single exchange; timing.attempts does not count.
  virtual void TransactOnce(const RequestTiming& timing);
  // BeginRequest and Transact: a request without data.
  void Request(uint8_t address, uint8_t command, const RequestTiming& timing);
  // The same with the link's default timing (DefaultTiming).
  void Transact() final;
  void TransactOnce() final;
  void Request(uint8_t address, uint8_t command) final;
  // ReplyTimeout and three attempts: the timing of a request that is given none.
  RequestTiming DefaultTiming() const { return {ReplyTimeout, kAttempts}; }
  // The reply time of the request under way, or else of the last one sent; ReplyTimeout before
  // the first.
  uint32_t LastReplyTimeoutMs() const { return lastReplyTimeoutMs_.value_or(ReplyTimeout); }
  // Which device answers: its address, or -1 when the port is closed or the user declines.
  int QueryDevice() override;

  // The firmware loaders (DL_RS232_loaders.cpp). Each waits until the device's loader at its
  // address answers (the user switches the device on; Cancel ends the wait), checks the
  // microcontroller it reports, and sends the file's image in blocks with a progress window.
  // Every outcome is shown to the user; afterwards BaudRate is as before, except on the early ways
  // out before the file is read (see RunLoader240 and RunLoader241). Each request carries its own
  // reply time; ReplyTimeout is never changed.
  void LoadFirmware240(const std::string& fileName, bool check, double clockHz,
                       uint16_t expectedType) override;
  void LoadFirmware241(const std::string& fileName, bool check, uint16_t expectedType,
                       uint8_t expectedVariant) override;
  // LoadFirmware240, telling the caller how it ended. Opens the configured port and runs at
  // LoaderBaudRate(clockHz). `check`: the reported type code must be `expectedType`; any type code
  // must be one the 240 loader has a geometry for. An empty name ends at once, silently, leaving
  // the port at the loader's rate.
  // `sendingBlocks`, when given, is set once the loader has begun to send the image's blocks.
  LoaderOutcome RunLoader240(const std::string& fileName, bool check, double clockHz,
                             uint16_t expectedType, bool* sendingBlocks = nullptr);
  // LoadFirmware241, telling the caller how it ended. The port must be open already; it runs at
  // 115200 baud. `check`: the type code must be `expectedType` and 65, the variant
  // `expectedVariant`. An empty name, a missing or an unreadable file end leaving the port at
  // 115200 baud.
  LoaderOutcome RunLoader241(const std::string& fileName, bool check, uint16_t expectedType,
                             uint8_t expectedVariant, bool* sendingBlocks = nullptr);

  // Waits for one frame into RxBuffer: the first byte within the request's reply time (inside a
  // transaction, else ReplyTimeout) plus the request's allowance, each further byte within
  // ByteTimeout; checks the length byte and the checksum.
  // Waits for the port in slices of at most kWaitSliceMs and reads the bytes that have arrived in
  // one go, handling the window's messages once per slice.
  virtual void ReceiveFrame();
  // Purges the port and writes the request; in mode 2 with RTS raised and the echo read. An open
  // port that takes no bytes (its device gone) fails the attempt at once with the no-link error.
  virtual void SendFrame();
  // SendFrame, ReceiveFrame, and the checks of the reply's header and busy mark.
  virtual void Exchange();

  // The first-byte deadline's allowance for the request in milliseconds: 9600 / BaudRate ×
  // WritePos, halves to even.
  uint32_t RequestAllowanceMs() const;

  uint8_t LineMode = 0;
  bool ShortHeader = false;
  uint16_t ByteTimeout = 200;  // milliseconds between two bytes of a reply
  // Milliseconds for the first byte, before the allowance, of a request given no timing of its
  // own: the link's default.
  uint16_t ReplyTimeout = 1000;

 private:
  void RunExchangeSettingReadPos();
  void RefuseInsideTransaction() const;
  // Lets the window system handle pending messages, at most once per millisecond tick: the bytes
  // of a burst, or bytes that arrive a fraction of a millisecond apart, do not each pay for it.
  void HandleMessages();
  // Sends Identify to `address` until it is answered (true) or Cancel is pressed (false).
  bool WaitForLoader(uint8_t address, const platform::Progress& progress);
  // Sends one block with command 10 in chunks, then programs it at `blockAddress` with command 20.
  // Throws the LinkError of the request that failed.
  void SendLoaderBlock(uint8_t address, const uint8_t* block, const LoaderGeometry& geometry,
                       uint32_t blockAddress);
  bool inTransaction_ = false;
  std::optional<uint32_t> lastReplyTimeoutMs_;  // the reply time of the current or last request
  bool messagesHandled_ = false;                // whether HandleMessages has handled them yet
  uint32_t messagesTick_ = 0;                   // the tick at which it last did
};

static_assert(RequestTiming{0}.attempts == TDL_RS::kAttempts);

}  // namespace dl

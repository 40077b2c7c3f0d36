#include "DL_RS232.h"

#include <cmath>
#include <stdexcept>

#include "link_error.h"
#include "link_texts.h"
#include "text.h"
#include "user_interface.h"

namespace dl {
namespace {

// Marks the engine busy for the duration of one transaction. The waits let window messages be
// handled; a handler that started a second transaction would overwrite the buffers of the first.
class TransactionGuard {
 public:
  explicit TransactionGuard(bool& flag) : flag_(flag) {
    if (flag_) throw std::logic_error("a transaction was started inside a running one");
    flag_ = true;
  }
  ~TransactionGuard() { flag_ = false; }
  TransactionGuard(const TransactionGuard&) = delete;
  TransactionGuard& operator=(const TransactionGuard&) = delete;

 private:
  bool& flag_;
};

}  // namespace

TDL_RS::TDL_RS(const LinkPlatform& platform, platform::MenuItem* menuParent1,
               platform::MenuItem* menuParent2)
    : TDL_RS_Base(platform, menuParent1, menuParent2) {
  BaudRate = 115200;
  ByteSize = 8;
  Parity = 0;
  StopBits = 2;
  Caption = "RS232";
  ShowInMenu1 = true;
  ShowInMenu2 = false;
  CreateMenuItems();
  if (MenuParent1) AddMenuItem(kMenuPortNumber, "(None)", 10000, [this] { ChoosePortDialog(); });
  ReplyTimeout = 1000;
  ByteTimeout = 200;
  ConfigSection = "RS232";
  ShortHeader = false;
}

void TDL_RS::SetLineMode(uint8_t mode) {
  LineMode = mode <= 2 ? mode : 0;
}

void TDL_RS::PutRawByte(uint8_t value) {
  PutByte(value);
}
uint8_t TDL_RS::GetRawByte() {
  return GetByte();
}

void TDL_RS::GetString(std::string& out) {
  out.clear();
  for (uint8_t b = GetByte(); b != 0; b = GetByte()) out += platform::Cp1251ToUtf8(b);
}

void TDL_RS::RefuseInsideTransaction() const {
  // Starting a frame overwrites TxBuffer, which the running transaction still resends on a retry.
  if (inTransaction_) throw std::logic_error("a request was begun inside a running transaction");
}

void TDL_RS::BeginRequest(uint8_t address, uint8_t command) {
  RefuseInsideTransaction();
  BeginFrame();
  PutByte(address);
  if (!ShortHeader) PutWord(1);
  PutByte(command);
}

void TDL_RS::Request(uint8_t address, uint8_t command, const RequestTiming& timing) {
  BeginRequest(address, command);
  Transact(timing);
}

void TDL_RS::Request(uint8_t address, uint8_t command) {
  Request(address, command, DefaultTiming());
}

void TDL_RS::Transact() {
  Transact(DefaultTiming());
}

void TDL_RS::TransactOnce() {
  TransactOnce(DefaultTiming());
}

void TDL_RS::RunExchangeSettingReadPos() {
  Exchange();
  ReadPos = ShortHeader ? 3 : 5;
}

void TDL_RS::Transact(const RequestTiming& timing) {
  TransactionGuard guard(inTransaction_);
  lastReplyTimeoutMs_ = timing.replyTimeoutMs;
  EndFrame();
  if (LineMode != 0) platform_.clock.SleepMs(kLinePauseMs);
  for (int attempt = 1;; ++attempt) {
    try {
      RunExchangeSettingReadPos();
      return;
    } catch (const LinkError&) {
      if (attempt >= timing.attempts) throw;
    }
    platform_.clock.SleepMs(kBetweenAttemptsMs);
  }
}

void TDL_RS::TransactOnce(const RequestTiming& timing) {
  TransactionGuard guard(inTransaction_);
  lastReplyTimeoutMs_ = timing.replyTimeoutMs;
  EndFrame();
  if (LineMode != 0) platform_.clock.SleepMs(kOncePauseMs);
  RunExchangeSettingReadPos();
}

void TDL_RS::Exchange() {
  const int k = ShortHeader ? 2 : 4;
  SendFrame();
  ReceiveFrame();
  const uint8_t* rx = RxBuffer();
  bool allZero = true;
  for (int i = 1; i < k; ++i) allZero = allZero && rx[i] == 0;
  if (allZero) throw LinkError(LinkErrorKind::kZeroHeader, k);
  if (rx[k] == 255) throw LinkError(LinkErrorKind::kBusy);
}

void TDL_RS::SendFrame() {
  const bool echoLine = LineMode == 2;
  // RTS and the priorities go back on every way out, an unexpected exception included.
  struct LineRelease {
    TDL_RS& self;
    bool active;
    ~LineRelease() {
      if (!active) return;
      self.ClearRTS();
      self.platform_.priority.Restore();
    }
  } release{*this, echoLine};
  if (echoLine) {
    SetRTS();
    platform_.priority.Raise();
  }
  const int n = TxBuffer()[0] == 0 ? kBufferBytes : TxBuffer()[0];
  PurgeInput();
  PurgeOutput();
  // On a closed port a failed write shows up as a missing reply, which paces the wait for a device
  // being reconnected. An open port that takes no bytes has lost its device (unplugged, powered
  // off): no echo and no reply can come, so the attempt fails now rather than after both waits.
  if (Port().Write(TxBuffer(), n) != n && Port().IsOpen())
    throw LinkError(LinkErrorKind::kWriteFailed);
  if (echoLine) {
    try {
      ReceiveFrame();  // our own request, heard back from the bus
    } catch (const LinkError&) {
      // A missing or broken echo is no error; the reply is awaited all the same.
    }
  }
}

uint32_t TDL_RS::RequestAllowanceMs() const {
  if (BaudRate == 0) return 0;
  return static_cast<uint32_t>(std::nearbyint(9600.0 / BaudRate * WritePos));
}

void TDL_RS::HandleMessages() {
  const uint32_t now = platform_.clock.TickMs();
  if (messagesHandled_ && now == messagesTick_) return;
  messagesHandled_ = true;
  messagesTick_ = now;
  platform_.messages.ProcessMessages();
}

void TDL_RS::ReceiveFrame() {
  platform::Clock& clock = platform_.clock;
  uint8_t* rx = RxBuffer();
  // Inside a transaction the request's own reply time; a frame awaited outside one (a caller
  // that receives by itself) waits the link's default.
  const uint32_t replyMs = inTransaction_ ? LastReplyTimeoutMs() : ReplyTimeout;
  const uint32_t deadline = clock.TickMs() + replyMs + RequestAllowanceMs();
  bool got = false;
  for (;;) {
    got = Port().Read(&rx[0], 1) == 1;
    const uint32_t now = clock.TickMs();
    HandleMessages();
    if (got || platform::TickAfter(now, deadline)) break;
    Port().WaitReadable(kWaitSliceMs);
  }
  const int minLength = ShortHeader ? 4 : 6;
  if (!got || rx[0] < minLength) throw LinkError(LinkErrorKind::kNoReply);
  // Bytes 1 to n - 1, each within ByteTimeout of the one before. Whatever has arrived is taken in
  // one read, up to the frame's end (the bytes after it belong to the next frame): the bytes of a
  // burst each arrive at once, and the wait for the byte after the burst starts from there.
  const int n = rx[0];
  for (int have = 1; have < n;) {
    const uint32_t byteDeadline = clock.TickMs() + ByteTimeout;
    int count = 0;
    for (;;) {
      HandleMessages();
      count = Port().Read(&rx[have], n - have);
      const uint32_t now = clock.TickMs();
      if (count > 0 || platform::TickAfter(now, byteDeadline)) break;
      Port().WaitReadable(kWaitSliceMs);
    }
    if (count <= 0) throw LinkError(LinkErrorKind::kByteGap);
    have += count;
  }
  if (!ReplyValid()) throw LinkError(LinkErrorKind::kBadChecksum);
}

int TDL_RS::QueryDevice() {
  RefuseInsideTransaction();
  if (!PortOpen) return -1;
  if (LineMode != 0 &&
      platform::ConfirmBox(platform_.ui, kConfirmSingleDevice) != platform::kAnswerYes) {
    return -1;
  }
  BeginFrame();
  PutByte(0);
  if (!ShortHeader) {
    PutByte(0);
    PutByte(0);
  }
  PutByte(0);
  Transact();
  return RxBuffer()[1];
}

}  // namespace dl

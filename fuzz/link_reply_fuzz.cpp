// The reply receive path of the link: the fuzzer's bytes are what the device answers to a request,
// delivered through the in-memory port on the virtual clock. Every outcome must be a reply taken
// and read, or a dl::LinkError; anything else (another exception, a memory error) is a finding.
//
// Input: a configuration byte, a byte-time-out byte, then one record per write of the host:
//   delay (ms after the write), gap (ms between two bytes), count, then `count` bytes.
// Configuration: bits 0-1 line mode, bit 2 short header, bit 3 the line echoes the request,
// bits 4-6 the request (see Run), bit 7 the line runs at 115200 instead of 19200 baud.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "commands.h"
#include "fuzz_input.h"
#include "link_error.h"
#include "link_world.h"

namespace {

void ReadWholeReply(dl::TDL_RS& link) {
  // A successful exchange leaves a complete, valid frame behind.
  const uint8_t* rx = link.RxBuffer();
  if (rx[0] < (link.ShortHeader ? 4 : 6) || !link.ReplyValid()) std::abort();
  std::string text;
  try {
    link.GetString(text);
    link.GetWord();
    link.GetSingle();
    for (;;) link.GetDWord();
  } catch (const dl::ShortReplyError&) {
    // The readers refuse to pass the reply's data.
  }
  try {
    for (;;) link.GetByte();
  } catch (const dl::ShortReplyError&) {
  }
}

void Run(dl::TDL_RS& link, platform::ScriptedUi& ui, unsigned request) {
  switch (request) {
    case 0:
      link.Request(boot::BootloaderAddress, boot::kIdentify);
      ReadWholeReply(link);
      break;
    case 1:
      boot::Identify(link);
      boot::ReadIdentification(link);
      break;
    case 2: {
      uint8_t page[boot::kPageBytes];
      boot::ReadSettingsPage(link, 5, page);
      break;
    }
    case 3:
      boot::ProgramBlock(link, 0x9D000000);
      break;
    case 4: {
      const uint8_t data[boot::kPageBytes] = {};
      boot::LoadSettingsChunk(link, 1, data, sizeof data);
      break;
    }
    case 5:
      link.BeginRequest(boot::BootloaderAddress, boot::kReadSettingsPage);
      link.PutWord(1);
      link.TransactOnce();
      ReadWholeReply(link);
      break;
    default:
      ui.confirmations.push_back(platform::kAnswerYes);
      link.QueryDevice();
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput in(data, size);
  const uint8_t config = in.Byte();
  const uint8_t byteTimeout = in.Byte();

  LinkWorld world;
  dl::TDL_RS& link = *world.link;
  link.SetActive(true);
  link.SetBaudRate((config & 0x80) ? 115200 : 19200);
  link.SetLineMode(config & 3);
  link.ShortHeader = (config & 4) != 0;
  link.ReplyTimeout = 100;
  link.ByteTimeout = byteTimeout;

  const bool echo = (config & 8) != 0;
  platform::MemoryLine& line = world.Line();
  line.onWrite = [&](const std::vector<uint8_t>& written, uint32_t tick) {
    if (echo) line.Deliver(written, tick);
    const uint32_t at = tick + in.Byte();
    const uint8_t gap = in.Byte();
    const std::vector<uint8_t> reply = in.Bytes(in.Byte());
    for (size_t i = 0; i < reply.size(); ++i) {
      line.Deliver({reply[i]}, at + static_cast<uint32_t>(i) * gap);
    }
  };

  try {
    Run(link, world.ui, (config >> 4) & 7);
  } catch (const dl::LinkError&) {
    // The one way a bad reply may end a request.
  }
  return 0;
}

// The reply time every step gives each request, and the pauses between attempts, pinned on the
// virtual clock: the device answers a request of one kind a set time after it, once just in time
// and once a millisecond too late.
//
// On the echo line at 19200 baud the wait for a reply starts when the request is written (its
// echo is there at once) and lasts the reply time plus the request's allowance. The read comes
// before the look at the clock, so a reply that arrives in the first millisecond past that deadline
// is still taken: the last delay in time is reply time + allowance + 1.

#include <algorithm>
#include <cstdio>
#include <string>

#include "backup.h"
#include "boot_fixture.h"
#include "link_error.h"
#include "restore.h"
#include "rom_file.h"
#include "settings_file.h"
#include "upload.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr char kNoLink[] = "RS232. Нет связи. Проверьте правильность соединения PC и устройства.";
constexpr char kUploadDone[] =
    "info: Загрузка окончена. Производится сброс настроек. Через 10 секуд отключите МК от "
    "компьютера.";

// One kind of request of a step and the time it is given. The allowance is half a millisecond per
// byte of the request before its checksum, halves to even.
struct Timed {
  const char* what;
  uint8_t command;
  uint32_t replyMs;      // the reply time the step sets
  uint32_t allowanceMs;  // the request's allowance
  uint32_t LastInTime() const { return replyMs + allowanceMs + 1; }
};

class ReplyTimesTest : public StepFixture {
 protected:
  // The device answers at once, except that every reply to `command` comes `delayMs` later
  // (only the first `count` such requests when count is not 0).
  void MakeDelayingDevice(uint8_t command, uint32_t delayMs, uint32_t count = 0) {
    sim::DeviceOptions options = DefaultOptions();
    options.replyDelayMs = 0;
    options.writeDelayMs = 0;
    sim::FaultRule rule;
    rule.kind = sim::FaultKind::kDelay;
    rule.value = delayMs;
    rule.command = command;
    rule.count = count;
    options.faults.push_back(rule);
    MakeDevice(options);
  }
  // The virtual ticks at which the device got the requests with `command`.
  std::vector<uint32_t> TicksOf(uint8_t command) const {
    std::vector<uint32_t> ticks;
    char tag[8];
    std::snprintf(tag, sizeof tag, " %02X", command);
    for (const std::string& line : device->log) {
      const size_t at = line.find(" H>D ");
      if (at != std::string::npos && line.compare(at + 5 + 11, 3, tag) == 0) {
        ticks.push_back(static_cast<uint32_t>(std::stoul(line.substr(0, at))));
      }
    }
    return ticks;
  }
  static std::vector<uint32_t> Gaps(const std::vector<uint32_t>& ticks) {
    std::vector<uint32_t> gaps;
    for (size_t i = 1; i < ticks.size(); ++i) gaps.push_back(ticks[i] - ticks[i - 1]);
    return gaps;
  }
  // The step failed with the link's no-answer message, shown last.
  bool EndsWithNoLink(const boot::StepReport& report) const {
    return report.outcome == boot::Outcome::Failed && report.message == kNoLink &&
           !ui.shown.empty() && ui.shown.back() == std::string("error: ") + kNoLink;
  }
  void ExpectCleanedUp() {
    EXPECT_FALSE(serial.IsOpen());
    EXPECT_EQ(ui.liveProgress, nullptr);
  }
};

TEST_F(ReplyTimesTest, UploadGivesEachRequestItsReplyTime) {
  struct Case {
    Timed request;
    size_t framesInTime;  // requests of that kind in an upload of one block
    boot::Outcome late;
    size_t framesLate;  // the link's three attempts, for each of the upload's own
  };
  const Case cases[] = {
      {{"LoadBlockChunk, 135-byte request", 10, 500, 67}, 32, boot::Outcome::Failed, 3},
      {{"ProgramBlock, 10-byte request", 20, 800, 4}, 1, boot::Outcome::Failed, 9},
      {{"ReadSettingsPage 0, 8-byte request", 5, 500, 4}, 1, boot::Outcome::Failed, 3},
      {{"LoadSettingsChunk, 30-byte request", 4, 500, 14}, 1, boot::Outcome::Failed, 3},
      {{"StoreSettingsRegion, 10-byte request", 7, 500, 4}, 1, boot::Outcome::Failed, 3},
      // Its failure is ignored: only the repeats tell that the reply came too late.
      {{"FinishLoading, 6-byte request", 6, 500, 2}, 1, boot::Outcome::Done, 3},
  };
  const Bytes rom = sim::MakeRomImage(7, 0x8102, 1, 0x1D000000);
  for (const Case& c : cases) {
    for (const bool late : {false, true}) {
      SCOPED_TRACE(std::string(c.request.what) + (late ? ", late" : ", in time"));
      MakeDelayingDevice(c.request.command, c.request.LastInTime() + (late ? 1 : 0));
      ui.shown.clear();
      ui.fileChoices.push_back(WriteFile("firmware.rom", rom));
      const boot::StepReport outcome = boot::Upload(*env);
      EXPECT_EQ(FramesOf(c.request.command).size(), late ? c.framesLate : c.framesInTime);
      if (!late || c.late == boot::Outcome::Done) {
        EXPECT_EQ(outcome, boot::Outcome::Done);
        EXPECT_EQ(ui.shown, std::vector<std::string>{kUploadDone});
      } else {
        EXPECT_EQ(outcome, c.late);
        EXPECT_EQ(ui.shown, std::vector<std::string>{std::string("error: ") + kNoLink});
      }
      ExpectCleanedUp();
    }
  }
}

TEST_F(ReplyTimesTest, BackupReadsEachPageWithTheWaitsReplyTime) {
  const Timed page{"ReadSettingsPage, 8-byte request", 5, 100, 4};
  for (const bool late : {false, true}) {
    SCOPED_TRACE(late ? "late" : "in time");
    MakeDelayingDevice(page.command, page.LastInTime() + (late ? 1 : 0));
    ui.shown.clear();
    env->now = [] { return boot::LocalDateTime{2021, 3, 5, 9, 7}; };
    if (late) {
      EXPECT_TRUE(EndsWithNoLink(boot::Backup(*env)));
      EXPECT_EQ(FramesOf(page.command).size(), 3u);
      EXPECT_EQ(ui.shown.size(), 1u);  // the error alone: no file was written
    } else {
      EXPECT_EQ(boot::Backup(*env), boot::Outcome::Done);
      EXPECT_EQ(FramesOf(page.command).size(), 127u);
    }
    ExpectCleanedUp();
  }
}

TEST_F(ReplyTimesTest, RestoreGivesEachRequestItsReplyTime) {
  const Timed cases[] = {
      {"ReadSettingsPage of the FAT, 8-byte request", 5, 100, 4},
      {"PrepareSettingsRegion, 10-byte request", 12, 2000, 4},
      {"LoadSettingsChunk, 42-byte request", 4, 2000, 20},
      {"StoreSettingsRegion, 10-byte request", 7, 2000, 4},
  };
  for (const Timed& c : cases) {
    for (const bool late : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (late ? ", late" : ", in time"));
      MakeDelayingDevice(c.command, c.LastInTime() + (late ? 1 : 0));
      // The device's table cut to its first entry, 36 bytes long: one request of each kind, the
      // chunk a full one of 32 bytes. EntryCount is the table's first 4 bytes, at address 32.
      Bytes& memory = device->device.SettingsMemory();
      std::fill(memory.begin() + 32, memory.begin() + 36, 0);
      memory[32] = 1;
      ASSERT_EQ(memory[32 + 6], 36);  // the entry's length
      const Bytes image(memory.begin() + 32, memory.begin() + 4096);
      ui.confirmations.push_back(platform::kAnswerYes);
      ui.fileChoices.push_back(WriteFile("settings.brev", boot::BuildSettingsFile(0x8102, image)));
      if (late) {
        EXPECT_TRUE(EndsWithNoLink(boot::Restore(*env)));
        EXPECT_EQ(FramesOf(c.command).size(), 3u);
      } else {
        EXPECT_EQ(boot::Restore(*env), boot::Outcome::Done);
      }
      ExpectCleanedUp();
    }
  }
}

// An Identify answered in time ends the wait; one answered too late counts as no answer: after
// the link's three attempts, 50 ms apart, the wait pauses 300 ms and asks again.
TEST_F(ReplyTimesTest, WaitGivesIdentifyItsReplyTimeAndPausesBetweenPasses) {
  const Timed identify{"Identify, 6-byte request", 1, 100, 2};
  // From the write of an unanswered request to its time-out, seen in the millisecond past the
  // deadline.
  const uint32_t failedAttempt = identify.LastInTime();
  struct Case {
    bool late;
    std::vector<uint32_t> gaps;  // between the Identify requests
  };
  const Case cases[] = {
      {false, {}},
      // Each request on the echo line is preceded by a pause of 2 ms.
      {true, {failedAttempt + 50, failedAttempt + 50, failedAttempt + 300 + 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.late ? "late" : "in time");
    // The first request and the link's two repeats of it.
    MakeDelayingDevice(identify.command, identify.LastInTime() + (c.late ? 1 : 0), 3);
    env->now = [] { return boot::LocalDateTime{2021, 3, 5, 9, 7}; };
    EXPECT_EQ(boot::Backup(*env), boot::Outcome::Done);
    EXPECT_EQ(Gaps(TicksOf(identify.command)), c.gaps);
  }
}

// A failed ProgramBlock is tried again 50 ms later, up to three times, whether the device reported
// a failure or the link found no valid reply; the chunks are not sent again.
TEST_F(ReplyTimesTest, ProgramBlockIsRepeatedAfterAPauseWhateverTheFailure) {
  // From the write of an unanswered ProgramBlock request to its time-out.
  constexpr uint32_t kNoReply = 800 + 4 + 1;
  struct Case {
    const char* fault;
    std::vector<uint32_t> gaps;  // between the ProgramBlock requests
  };
  const Case cases[] = {
      // The upload's pause, and the pause of 2 ms before the first attempt of every request.
      {"program-result=01,00:count=2", {50 + 2, 50 + 2}},
      {"drop:cmd=20:count=3", {kNoReply + 50, kNoReply + 50, kNoReply + 50 + 2}},
      {"busy:cmd=20:count=3", {50, 50, 50 + 2}},
  };
  const Bytes rom = sim::MakeRomImage(7, 0x8102, 1, 0x1D000000);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    sim::DeviceOptions options = DefaultOptions();
    options.replyDelayMs = 0;
    options.writeDelayMs = 0;
    std::string error;
    options.faults.push_back(*sim::ParseFault(c.fault, error));
    MakeDevice(options);
    ui.shown.clear();
    ui.fileChoices.push_back(WriteFile("firmware.rom", rom));
    EXPECT_EQ(boot::Upload(*env), boot::Outcome::Done);
    EXPECT_EQ(Gaps(TicksOf(20)), c.gaps);
    EXPECT_EQ(FramesOf(10).size(), 32u);
    EXPECT_EQ(device->device.ProgramMemory().at(0x9D000000),
              Bytes(rom.begin(), rom.begin() + 4096));
    EXPECT_EQ(ui.shown, std::vector<std::string>{kUploadDone});
  }
}

}  // namespace

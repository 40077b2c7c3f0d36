// What the window says around its steps, against the simulated device on the in-memory ports: the
// line under the waiting text that names the port and what the wait sees there, the backup that
// step 3 offers, its question before it writes another device's backup, the restore read back, and
// after a failure the device's state and the trace file.

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QPushButton>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>

#include "fake_usb.h"
#include "faults.h"
#include "form_rig.h"
#include "in_process_device.h"
#include "port_table.h"
#include "rom_file.h"
#include "service_record.h"
#include "step_rig.h"

namespace apptest {
namespace {

const std::string kPort1 = "COM1 (/dev/ttyACM0): ";

sim::FaultRule Fault(const std::string& text) {
  std::string error;
  const std::optional<sim::FaultRule> rule = sim::ParseFault(text, error);
  EXPECT_TRUE(rule) << text << ": " << error;
  return rule.value_or(sim::FaultRule{});
}

// The USB port behind port 1 with the device's id and serial number `serial`.
FakeUsb::Ports Port1WithSerial(const std::string& serial) {
  return {UsbPort(platform::DefaultPortPath(1), 0x04D8, 0x000A, serial)};
}

// A scripted user that lets the test look at the window just before a file dialog would open.
class WatchingUi : public platform::ScriptedUi {
 public:
  std::optional<std::string> ChooseFile(platform::FileKind kind) override {
    if (beforeFileDialog) beforeFileDialog();
    return ScriptedUi::ChooseFile(kind);
  }
  std::function<void()> beforeFileDialog;
};

std::vector<QJsonObject> RecordLines(const FormRig& rig) {
  const std::optional<platform::RecordContents> record =
      platform::ReadRecord(QDir(QString::fromStdString(rig.context.place.userDataDir))
                               .filePath("service-record.jsonl")
                               .toStdString());
  return record ? record->lines : std::vector<QJsonObject>{};
}

std::string ReadText(const std::string& path) {
  QFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll().toStdString();
}

// Runs step 1 and returns the backup's full path ("" when it was not saved).
std::string MakeBackup(FormRig& rig, platform::ScriptedUi& ui) {
  ui.shown.clear();
  rig.Form().bGetParams->click();
  if (ui.shown.size() != 1 || ui.shown[0].rfind(kSaved, 0) != 0) {
    ADD_FAILURE() << ::testing::PrintToString(ui.shown);
    return {};
  }
  const std::string name = ui.shown[0].substr(sizeof kSaved - 1);
  ui.shown.clear();
  return rig.ProgramDir() + "/" + name;
}

// ---- The line under the waiting text ----

struct WaitCase {
  const char* name;
  bool present;  // the port's device node is there
  bool taken;    // another program holds it
  bool refused;  // this user may not open it
  std::vector<platform::PortHolder> holders;
  bool device;  // a device that answers is behind the port
  const char* seen;
};

class WaitLine : public ::testing::TestWithParam<WaitCase> {};

// The wait is cancelled once it has shown three seconds, so that the test ends.
TEST_P(WaitLine, NamesThePortAndWhatTheWaitSeesThereWithTheSecondsWaited) {
  const WaitCase& c = GetParam();
  FormRig rig;
  platform::MemoryLine& line = rig.AddPort(1, c.taken);
  line.present = c.present;
  std::optional<InProcessDevice> device;
  sim::DeviceOptions options = AnswersAtOnce();
  if (!c.device) options.powerDelayMs = 0xFFFFFF;  // never answers within the test
  device.emplace(line, options);
  const std::string path = platform::DefaultPortPath(1);
  if (!c.holders.empty()) rig.look.holders[path] = c.holders;
  if (c.refused) rig.look.refused.insert(path);
  rig.WriteIni("[RS232]\r\nPort=1\r\n");
  rig.Start();
  rig.ui.shown.clear();  // no free port at the start: the device's is not there or held

  // Looked at on every pass of the wait: a closed port is opened anew, an open one asked again.
  const auto pass = [&rig] {
    platform::ScriptedProgress* progress = rig.ui.liveProgress;
    if (progress && (progress->details.size() >= 3 || rig.serial.openAttempts.size() > 100))
      progress->cancelled = true;
  };
  rig.serial.onOpen = [&pass](const std::string&) { pass(); };
  auto deviceHears = line.onWrite;
  line.onWrite = [&pass, deviceHears](const std::vector<uint8_t>& bytes, uint32_t tick) {
    deviceHears(bytes, tick);
    pass();
  };
  rig.Form().bGetParams->click();

  const std::string shown = kPort1 + c.seen + ". Ожидание ";
  const std::vector<std::string>& details = rig.ui.lastProgress.details;
  ASSERT_GE(details.size(), 3u) << ::testing::PrintToString(details);
  EXPECT_EQ(std::vector<std::string>(details.begin(), details.begin() + 3),
            (std::vector<std::string>{shown + "0 с.", shown + "1 с.", shown + "2 с."}));
  EXPECT_EQ(rig.ui.lastProgress.labels.front(), "Переподключите питание МК");
  EXPECT_TRUE(rig.ui.shown.empty()) << ::testing::PrintToString(rig.ui.shown);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WaitLine,
    ::testing::Values(
        WaitCase{"Unplugged", false, false, false, {}, true, "порт не найден: МК не подключён"},
        WaitCase{"HeldByMinicom",
                 true,
                 true,
                 false,
                 {{4242, "minicom"}},
                 true,
                 "порт занят другой программой: minicom (pid 4242)"},
        WaitCase{"HeldByTwo",
                 true,
                 true,
                 false,
                 {{4242, "minicom"}, {99, "pic32boot"}},
                 true,
                 "порт занят другой программой: minicom (pid 4242), pic32boot (pid 99)"},
        WaitCase{"HeldByAnotherUser", true, true, false, {}, true, "порт занят другой программой"},
        WaitCase{"NotThisUsers",
                 true,
                 true,
                 true,
                 {},
                 true,
                 "нет доступа к порту (нужна группа dialout)"},
        WaitCase{"OpenButSilent", true, false, false, {}, false, "порт открыт, МК не отвечает"}),
    [](const ::testing::TestParamInfo<WaitCase>& info) { return info.param.name; });

TEST(WaitLine, FollowsThePortAsItComesAndGoesWhenTheDeviceHasAnswered) {
  FormRig rig;
  platform::MemoryLine& line = rig.AddPort(1);
  line.present = false;
  InProcessDevice device(line, AnswersAtOnce());
  rig.WriteIni("[RS232]\r\nPort=1\r\n");
  rig.Start();
  rig.ui.shown.clear();  // no free port at the start: the device's is not there or held
  // Plugged in, but held by a terminal program for a while, then let go.
  int looks = 0;
  rig.serial.onOpen = [&](const std::string&) {
    if (!rig.ui.liveProgress) return;
    ++looks;
    if (looks == 3) {
      line.present = true;
      line.taken = true;
      rig.look.holders[platform::DefaultPortPath(1)] = {{4242, "minicom"}};
    }
    if (looks == 6) line.taken = false;
    if (looks > 100) rig.ui.liveProgress->cancelled = true;
  };
  rig.Form().bGetParams->click();

  ASSERT_EQ(rig.ui.shown.size(), 1u);
  EXPECT_EQ(rig.ui.shown[0].rfind(kSaved, 0), 0u) << rig.ui.shown[0];
  const std::vector<std::string>& details = rig.ui.lastProgress.details;
  ASSERT_GE(details.size(), 3u) << ::testing::PrintToString(details);
  EXPECT_EQ(details.front(), kPort1 + "порт не найден: МК не подключён. Ожидание 0 с.");
  EXPECT_NE(std::find_if(details.begin(), details.end(),
                         [](const std::string& d) {
                           return d.rfind(kPort1 +
                                              "порт занят другой программой: minicom (pid "
                                              "4242). Ожидание ",
                                          0) == 0;
                         }),
            details.end())
      << ::testing::PrintToString(details);
  // Once the device answered and the step read on, the line went with the waiting text.
  EXPECT_EQ(details.back(), "");
  EXPECT_NE(rig.ui.lastProgress.label, "Переподключите питание МК");
}

TEST(WaitLine, NeverShowsWhenTheDeviceAnswersAtOnce) {
  FormRig rig;
  InProcessDevice device(rig.AddPort(1), AnswersAtOnce());
  rig.WriteIni("[RS232]\r\nPort=1\r\n");
  rig.Start();
  rig.Form().bGetParams->click();
  ASSERT_EQ(rig.ui.shown.size(), 1u);
  EXPECT_EQ(rig.ui.shown[0].rfind(kSaved, 0), 0u) << rig.ui.shown[0];
  EXPECT_EQ(rig.ui.lastProgress.details, std::vector<std::string>{});
}

// The restore's file is chosen once the device has answered after the wait: the line has gone.
TEST(WaitLine, IsGoneWhileTheRestoresFileIsChosen) {
  WatchingUi ui;
  FormRig rig(&ui);
  sim::DeviceOptions slow = AnswersAtOnce();
  slow.powerDelayMs = 1500;  // from the first Identify after power-off
  InProcessDevice device(rig.AddPort(1), slow);
  rig.WriteIni("[RS232]\r\nPort=1\r\n");
  rig.Start();
  MakeBackup(rig, ui);
  device.device.PowerOff();
  std::string label = "<no dialog>", detail;
  std::vector<std::string> details;
  ui.beforeFileDialog = [&] {
    label = ui.liveProgress->label;
    detail = ui.liveProgress->detail;
    details = ui.liveProgress->details;
  };
  ui.confirmations.push_back(platform::kAnswerYes);
  ui.fileChoices.push_back(std::nullopt);
  rig.Form().bSetParams->click();

  EXPECT_EQ(label, "МК на связи.");
  EXPECT_EQ(detail, "");
  ASSERT_GE(details.size(), 2u) << ::testing::PrintToString(details);
  EXPECT_EQ(details.front(), kPort1 + "порт открыт, МК не отвечает. Ожидание 0 с.");
}

// After the wait's line, the upload's own line (the power must stay on) takes its place and stays
// under the label until the upload has ended, whatever texts the label shows meanwhile.
TEST(WaitLine, GivesWayToTheKeepPowerLineThatStaysWhileTheUploadWrites) {
  FormRig rig;
  sim::DeviceOptions slow = AnswersAtOnce();
  slow.powerDelayMs = 1500;  // from the first Identify after power-off
  InProcessDevice device(rig.AddPort(1), slow);
  rig.WriteIni("[RS232]\r\nPort=1\r\n");
  rig.Start();
  device.device.PowerOff();
  const std::string rom = rig.ProgramDir() + "/new.rom";
  ASSERT_TRUE(sim::WriteRomFile(rom, 7, 0x8102, 2, 0x1D000000));
  rig.ui.fileChoices.push_back(rom);
  rig.Form().bLoadProg->click();

  const std::vector<std::string>& details = rig.ui.lastProgress.details;
  ASSERT_GE(details.size(), 3u) << ::testing::PrintToString(details);
  EXPECT_EQ(details.front().rfind(kPort1 + "порт открыт, МК не отвечает.", 0), 0u)
      << details.front();
  EXPECT_NE(std::find(details.begin(), details.end(), ""), details.end())
      << ::testing::PrintToString(details);
  EXPECT_EQ(details.back(), "Не отключайте питание МК до конца записи.")
      << ::testing::PrintToString(details);
  EXPECT_NE(rig.ui.lastProgress.label, "Переподключите питание МК");
}

// ---- Step 3 offers the backup step 1 made ----

struct OfferCase {
  const char* name;
  bool newestDeleted;             // the newest backup is gone by step 3
  std::optional<uint16_t> other;  // step 3 meets a device of this version
  const char* otherSerial;        // step 3 meets a device with this USB serial number
  int offered;                    // which backup is preselected: 1, 2, or 0 for none
};

class RestoreOffer : public ::testing::TestWithParam<OfferCase> {};

TEST_P(RestoreOffer, PreselectsTheNewestBackupOfThisSessionsDevice) {
  const OfferCase& c = GetParam();
  WatchingUi ui;
  FormRig rig(&ui);
  FakeUsb usb;
  usb.Set(Port1WithSerial("A1"));
  rig.context.usb = &usb;
  platform::MemoryLine& line = rig.AddPort(1);
  std::optional<InProcessDevice> device(std::in_place, line, AnswersAtOnce());
  rig.WriteIni("[RS232]\r\nPort=1\r\n");
  rig.Start();
  const std::string first = MakeBackup(rig, ui);
  const std::string second = MakeBackup(rig, ui);
  ASSERT_NE(first, second);
  // Another backup in the folder, made by another program: still listed, never preselected.
  ASSERT_TRUE(QFile(QString::fromStdString(first))
                  .copy(QString::fromStdString(rig.ProgramDir() + "/2000_01_01_00_00.brev")));
  if (c.newestDeleted) {
    ASSERT_TRUE(QFile::remove(QString::fromStdString(second)));
  }
  if (c.other) device.emplace(line, AnswersAtOnce(*c.other));
  if (*c.otherSerial) usb.Set(Port1WithSerial(c.otherSerial));

  QStringList selected;
  QString folder;
  ui.beforeFileDialog = [&] {
    selected = rig.Form().OpenDialog2->selectedFiles();
    folder = rig.Form().OpenDialog2->directory().absolutePath();
  };
  ui.confirmations.push_back(platform::kAnswerYes);
  ui.fileChoices.push_back(std::nullopt);  // the user closes the dialog
  rig.Form().bSetParams->click();

  EXPECT_EQ(QDir(folder).canonicalPath(),
            QDir(QString::fromStdString(rig.ProgramDir())).canonicalPath());
  const std::string offered = c.offered == 1 ? first : c.offered == 2 ? second : "";
  QStringList brev;
  for (const QString& file : selected)
    if (file.endsWith(".brev")) brev.push_back(QFileInfo(file).canonicalFilePath());
  EXPECT_EQ(brev, offered.empty()
                      ? QStringList{}
                      : QStringList{QFileInfo(QString::fromStdString(offered)).canonicalFilePath()})
      << selected.join(", ").toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RestoreOffer,
    ::testing::Values(OfferCase{"TheNewest", false, std::nullopt, "", 2},
                      OfferCase{"TheOlderWhenTheNewestIsGone", true, std::nullopt, "", 1},
                      OfferCase{"NoneForADeviceOfAnotherVersion", false, 0x8103, "", 0},
                      OfferCase{"NoneForAnotherDeviceOfTheSameType", false, std::nullopt, "B2", 0}),
    [](const ::testing::TestParamInfo<OfferCase>& info) { return info.param.name; });

// ---- Step 3 asks before it writes another device's backup ----

struct OwnerCase {
  const char* name;
  const char* restoreSerial;  // the USB serial number at step 3; the backup was made on "A1"
  bool forgetRecord;          // the record is gone by step 3
  std::optional<int> answer;  // the answer to the question about the backup; none: not asked
  bool written;
};

class BackupOwnerQuestion : public ::testing::TestWithParam<OwnerCase> {};

TEST_P(BackupOwnerQuestion, WritesAnotherDevicesBackupOnlyOnYes) {
  const OwnerCase& c = GetParam();
  FormRig rig;
  FakeUsb usb;
  usb.Set(Port1WithSerial("A1"));
  rig.context.usb = &usb;
  InProcessDevice device(rig.AddPort(1), AnswersAtOnce());
  rig.WriteIni("[RS232]\r\nPort=1\r\n");
  rig.Start();
  const std::string backup = MakeBackup(rig, rig.ui);
  const QByteArray bytes = QByteArray::fromStdString(ReadText(backup));
  const std::vector<QJsonObject> made = RecordLines(rig);
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(made[0].value("backupSha256").toString(),
            QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
  if (c.forgetRecord) {
    ASSERT_TRUE(QFile::remove(QDir(QString::fromStdString(rig.context.place.userDataDir))
                                  .filePath("service-record.jsonl")));
  }
  usb.Set(Port1WithSerial(c.restoreSerial));
  // The first entry's first byte differs from the backup's until the restore writes it.
  std::vector<uint8_t>& memory = device.device.SettingsMemory();
  const uint8_t backedUp = memory[0x80];
  memory[0x80] ^= 0xFF;
  rig.ui.confirmations.push_back(platform::kAnswerYes);
  if (c.answer) rig.ui.confirmations.push_back(*c.answer);
  rig.ui.fileChoices.push_back(backup);
  rig.Form().bSetParams->click();

  const std::string name = QFileInfo(QString::fromStdString(backup)).fileName().toStdString();
  const std::string whose = "Резервная копия " + name +
                            " сделана с другого МК (серийный номер A1), а подключён МК с "
                            "серийным номером B2.";
  std::vector<std::string> shown{rig.ui.shown.begin() + 1, rig.ui.shown.end()};
  std::vector<std::string> expected;
  if (c.answer) expected.push_back("confirm: " + whose + " Записать её всё же?");
  if (c.written) {
    expected.push_back(
        "info: Настройки записаны в МК\nПроверено: настройки в МК совпадают с файлом.");
  }
  EXPECT_EQ(shown, expected);
  EXPECT_EQ(memory[0x80], c.written ? backedUp : static_cast<uint8_t>(backedUp ^ 0xFF));
  const std::vector<QJsonObject> lines = RecordLines(rig);
  ASSERT_FALSE(lines.empty());
  const QJsonObject& line = lines.back();
  EXPECT_EQ(line.value("command").toString(), "restore");
  EXPECT_EQ(line.value("outcome").toString(), c.written ? "done" : "file refused");
  EXPECT_EQ(line.value("otherDevice").toBool(false), c.answer && c.written);
  EXPECT_EQ(line.value("reason").toString().toStdString(), c.written ? "" : whose);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BackupOwnerQuestion,
    ::testing::Values(OwnerCase{"SameDeviceIsNotAsked", "A1", false, std::nullopt, true},
                      OwnerCase{"AnotherDeviceAnsweredYes", "B2", false, platform::kAnswerYes,
                                true},
                      OwnerCase{"AnotherDeviceAnsweredNo", "B2", false, platform::kAnswerNo, false},
                      OwnerCase{"UnknownToTheRecordIsNotAsked", "B2", true, std::nullopt, true},
                      OwnerCase{"NoSerialAtStep3IsNotAsked", "", false, std::nullopt, true}),
    [](const ::testing::TestParamInfo<OwnerCase>& info) { return info.param.name; });

// ---- The restore is read back ----

TEST(RestoreVerified, TheSuccessBoxSaysSoAndTheRecordToo) {
  FormRig rig;
  InProcessDevice device(rig.AddDevicePort(1, "PB0001"), AnswersAtOnce());
  rig.Start();
  const std::string backup = MakeBackup(rig, rig.ui);
  rig.ui.confirmations.push_back(platform::kAnswerYes);
  rig.ui.fileChoices.push_back(backup);
  rig.Form().bSetParams->click();

  ASSERT_EQ(rig.ui.shown.size(), 2u) << ::testing::PrintToString(rig.ui.shown);
  EXPECT_EQ(rig.ui.shown[1],
            "info: Настройки записаны в МК\nПроверено: настройки в МК совпадают с файлом.");
  // The pages were read back after the entries were written.
  EXPECT_EQ(rig.ui.lastProgress.label, "Проверка записанных настроек...");
  const std::vector<QJsonObject> lines = RecordLines(rig);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1].value("command").toString(), "restore");
  EXPECT_EQ(lines[1].value("outcome").toString(), "done");
  EXPECT_EQ(lines[1].value("verified"), QJsonValue(true));
  EXPECT_FALSE(lines[1].contains("traceFile"));
  EXPECT_FALSE(lines[0].contains("verified"));
}

TEST(RestoreVerified, ADifferenceIsAnErrorNamingTheEntryAddressAndBothBytes) {
  FormRig rig;
  InProcessDevice device(rig.AddDevicePort(1, "PB0001"), AnswersAtOnce());
  rig.Start();
  const std::string backup = MakeBackup(rig, rig.ui);
  // The first entry's first byte (address 0x0080) changes after it was written: when the
  // read-back's progress window opens.
  std::vector<uint8_t>& memory = device.device.SettingsMemory();
  const uint8_t sent = memory[0x80];
  rig.ui.onProgress = [&](platform::ScriptedProgress&) {
    if (rig.ui.progressCount == 3) memory[0x80] ^= 0xFF;
  };
  rig.ui.confirmations.push_back(platform::kAnswerYes);
  rig.ui.fileChoices.push_back(backup);
  rig.Form().bSetParams->click();

  char difference[128];
  std::snprintf(difference, sizeof difference,
                "Проверка не пройдена: запись 1, адрес 0x0080: в МК %02X, в файле %02X.",
                static_cast<unsigned>(sent ^ 0xFF), static_cast<unsigned>(sent));
  ASSERT_EQ(rig.ui.shown.size(), 2u) << ::testing::PrintToString(rig.ui.shown);
  const std::string box = rig.ui.shown[1];
  const std::string expected = std::string("error: Настройки записаны в МК\n") + difference +
                               "\nСостояние МК: настройки в МК не совпадают с файлом — запишите "
                               "настройки снова.\nПоследние кадры обмена записаны в файл ";
  EXPECT_EQ(box.substr(0, expected.size()), expected) << box;
  const std::vector<QJsonObject> lines = RecordLines(rig);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1].value("outcome").toString(), "failed");
  EXPECT_EQ(lines[1].value("verified"), QJsonValue(false));
  EXPECT_EQ(lines[1].value("traceFile").toString().toStdString(), box.substr(expected.size()));
}

// ---- After a failure: the state, the next step, the trace file ----

enum class Failing { Upload, Restore };

struct FailureCase {
  const char* name;
  Failing step;
  const char* fault;    // on the device, from the start of the step
  uint8_t romType;      // the firmware file's device type (the device is type 7)
  const char* message;  // the step's own message, as before
  const char* state;    // the line the window adds
  const char* outcome;  // in the record
};

class FailureBox : public ::testing::TestWithParam<FailureCase> {};

TEST_P(FailureBox, AddsTheDevicesStateAndWhatToDoAndNamesTheTraceFile) {
  const FailureCase& c = GetParam();
  FormRig rig;
  InProcessDevice device(rig.AddDevicePort(1, "PB0001"), AnswersAtOnce());
  rig.Start();
  if (c.step == Failing::Upload) {
    const std::string rom = rig.ProgramDir() + "/new.rom";
    ASSERT_TRUE(sim::WriteRomFile(rom, c.romType, 0x8102, 2, 0x1D000000));
    rig.ui.fileChoices.push_back(rom);
    if (*c.fault) device.device.AddFault(Fault(c.fault));
    rig.Form().bLoadProg->click();
  } else {
    const std::string backup = MakeBackup(rig, rig.ui);
    rig.ui.confirmations.push_back(platform::kAnswerYes);
    rig.ui.fileChoices.push_back(backup);
    device.device.AddFault(Fault(c.fault));
    rig.Form().bSetParams->click();
  }

  ASSERT_FALSE(rig.ui.shown.empty());
  const std::string box = rig.ui.shown.back();
  const std::string expected = std::string("error: ") + c.message + "\n" + c.state +
                               "\nПоследние кадры обмена записаны в файл ";
  ASSERT_EQ(box.substr(0, expected.size()), expected) << box;
  const std::string trace = box.substr(expected.size());
  EXPECT_EQ(QFileInfo(QString::fromStdString(trace)).canonicalPath(),
            QDir(QString::fromStdString(rig.ProgramDir())).canonicalPath());
  EXPECT_EQ(QFileInfo(QString::fromStdString(trace)).fileName().left(6), "trace_");
  EXPECT_TRUE(QString::fromStdString(trace).endsWith("_ttyACM0.log")) << trace;
  const std::string text = ReadText(trace);
  const std::string heading = std::string("# pic32boot ") +
                              (c.step == Failing::Upload ? "upload" : "restore") +
                              " COM1 (/dev/ttyACM0)\n# ms since the start, attempt, ";
  EXPECT_EQ(text.substr(0, heading.size()), heading) << text;
  EXPECT_NE(text.find(" #1 H>D "), std::string::npos);
  // Only this step's frames: the backup before it read page 127, which no upload or restore does.
  EXPECT_EQ(text.find("H>D 08 FC 01 00 05 7F 00 77"), std::string::npos);

  const std::vector<QJsonObject> lines = RecordLines(rig);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back().value("outcome").toString().toStdString(), c.outcome);
  EXPECT_EQ(lines.back().value("traceFile").toString().toStdString(), trace);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FailureBox,
    ::testing::Values(
        FailureCase{"UploadStoppedWhileWriting", Failing::Upload, "program-result=02,00", 7,
                    "Ошибка стирания памяти программ.",
                    "Состояние МК: прошивка неполная — загрузите прошивку снова.", "failed"},
        FailureCase{"UploadOfAnotherDevicesFirmware", Failing::Upload, "", 8,
                    "Тип МК не совпадает с версией ПО.",
                    "Состояние МК: не изменено, в МК ничего не записано. Выберите подходящий "
                    "файл.",
                    "file refused"},
        FailureCase{"RestoreStoppedWhileWriting", Failing::Restore, "drop:cmd=7:at=2:count=3", 7,
                    "RS232. Нет связи. Проверьте правильность соединения PC и устройства.",
                    "Состояние МК: настройки записаны не полностью — запишите настройки снова.",
                    "failed"},
        FailureCase{"RestoreThatCouldNotReadTheTable", Failing::Restore, "drop:cmd=5:count=3", 7,
                    "RS232. Нет связи. Проверьте правильность соединения PC и устройства.",
                    "Состояние МК: не изменено, в МК ничего не записано. Проверьте связь с МК и "
                    "повторите.",
                    "failed"}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

TEST(FailureBox, ABackupThatWorkedIsShownAsBeforeWithNothingAdded) {
  FormRig rig;
  InProcessDevice device(rig.AddDevicePort(1, "PB0001"), AnswersAtOnce());
  rig.Start();
  rig.Form().bGetParams->click();
  ASSERT_EQ(rig.ui.shown.size(), 1u);
  EXPECT_EQ(rig.ui.shown[0].find('\n'), std::string::npos) << rig.ui.shown[0];
  EXPECT_EQ(QDir(QString::fromStdString(rig.ProgramDir())).entryList({"trace_*"}).size(), 0);
}

}  // namespace
}  // namespace apptest

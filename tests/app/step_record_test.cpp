// The window's lines of the service record: one per step that talked to the device, saying how it
// ended and, for a step that failed or was refused, the reason the user was shown.

#include <gtest/gtest.h>

#include <QDir>
#include <QJsonDocument>

#include "form_rig.h"
#include "in_process_device.h"
#include "rom_file.h"
#include "service_record.h"

namespace apptest {
namespace {

struct RecordedStepCase {
  const char* name;
  const char* step;   // "backup" or "upload"
  uint8_t romType;    // the firmware file's DeviceType, for an upload
  const char* fault;  // of the device; empty for none
  int status;
  const char* reason;  // nullptr: the line has none
  // The kind of link failure the line names; nullptr: none.
  const char* linkError = nullptr;
};

class WindowRecordLine : public ::testing::TestWithParam<RecordedStepCase> {};

TEST_P(WindowRecordLine, SaysHowTheStepEndedAndWhy) {
  const RecordedStepCase& c = GetParam();
  FormRig rig;
  platform::MemoryLine& port = rig.AddPort(1);
  sim::DeviceOptions options;
  options.powerDelayMs = 0;
  if (*c.fault) {
    std::string error;
    const std::optional<sim::FaultRule> rule = sim::ParseFault(c.fault, error);
    ASSERT_TRUE(rule) << error;
    options.faults.push_back(*rule);
  }
  InProcessDevice device(port, options);
  rig.WriteIni("[RS232]\r\nPort=1\r\n");
  app::TMainForm& form = rig.Start();
  if (std::string(c.step) == "upload") {
    const std::string rom = rig.folder.File("firmware.rom");
    ASSERT_TRUE(sim::WriteRomFile(rom, c.romType, 0x8102, 1, 0x1D000000));
    rig.ui.fileChoices.push_back(rom);
    form.bLoadProgClick();
  } else {
    form.bGetParamsClick();
  }

  const std::optional<platform::RecordContents> record =
      platform::ReadRecord(rig.folder.File("user-data/service-record.jsonl"));
  ASSERT_TRUE(record);
  ASSERT_EQ(record->lines.size(), 1u);
  const QJsonObject& line = record->lines.front();
  const std::string text = QJsonDocument(line).toJson().toStdString();
  EXPECT_EQ(line.value("command").toString().toStdString(), c.step) << text;
  EXPECT_EQ(line.value("status").toInt(-1), c.status) << text;
  if (c.reason) {
    EXPECT_EQ(line.value("reason").toString().toStdString(), c.reason) << text;
  } else {
    EXPECT_FALSE(line.contains("reason")) << text;
  }
  if (c.linkError) {
    EXPECT_EQ(line.value("linkError").toString().toStdString(), c.linkError) << text;
  } else {
    EXPECT_FALSE(line.contains("linkError")) << text;
  }
  // A window's step is one step: the line names no step of a visit.
  EXPECT_FALSE(line.contains("failedStep")) << text;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WindowRecordLine,
    ::testing::Values(RecordedStepCase{"BackupDone", "backup", 0, "", 0, nullptr},
                      RecordedStepCase{
                          "BackupDeviceStopsAnswering", "backup", 0, "drop:cmd=5", 1,
                          "RS232. Нет связи. Проверьте правильность соединения PC и устройства.",
                          "noReply"},
                      RecordedStepCase{"UploadDone", "upload", 7, "", 0, nullptr},
                      RecordedStepCase{"UploadOfAnotherType", "upload", 8, "", 3,
                                       "Тип МК не совпадает с версией ПО."}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace apptest

// The service record of pic32boot-cli: one line per command that talks to a device, whatever its
// outcome, with the port, the device as read and the files; a record that cannot be written only
// warns; history shows the record as a table, newest last, skipping damaged lines.

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <csignal>

#include "service_record.h"
#include "sim_fixture.h"

namespace {

struct RecordCase {
  const char* name;
  QStringList simExtra;
  QStringList romExtra;
  QStringList args;  // "ROM" stands for a .rom made for the case, "DIR" for a folder
  bool interrupt;    // Ctrl-C while the command waits for the device
  int status;
  const char* outcome;
  QStringList present;  // fields the line has
  QStringList absent;   // fields it has not
};

class CliRecordLine : public CliAgainstSimulator,
                      public ::testing::WithParamInterface<RecordCase> {};

TEST_P(CliRecordLine, IsAppendedForTheOutcome) {
  const RecordCase& c = GetParam();
  StartSim(c.simExtra);
  const QString rom = MakeRom("firmware.rom", 1, c.romExtra);
  QStringList args{"--port", pty_, "--record", Path("record.jsonl")};
  for (const QString& a : c.args) args << (a == "ROM" ? rom : a == "DIR" ? Path("backups") : a);

  CliProcess cli(args);
  if (c.interrupt) {
    ASSERT_TRUE(cli.WaitForError("Переподключите питание МК")) << cli.Err().toStdString();
    cli.Signal(SIGINT);
  }
  ASSERT_EQ(cli.WaitForExit(), c.status) << cli.Err().toStdString();
  const std::optional<platform::RecordContents> record =
      platform::ReadRecord(Path("record.jsonl").toStdString());
  ASSERT_TRUE(record);
  ASSERT_EQ(record->lines.size(), 1u);
  EXPECT_EQ(record->damaged, 0);
  const QJsonObject line = record->lines.front();
  const std::string text = QJsonDocument(line).toJson().toStdString();
  EXPECT_EQ(line.value("program").toString(), "pic32boot-cli") << text;
  EXPECT_EQ(line.value("command").toString(), c.args.front()) << text;
  EXPECT_EQ(line.value("status").toInt(-1), c.status) << text;
  EXPECT_EQ(line.value("outcome").toString(), c.outcome) << text;
  EXPECT_EQ(line.value("portPath").toString(), pty_) << text;
  EXPECT_TRUE(QDateTime::fromString(line.value("time").toString(), Qt::ISODate).isValid());
  for (const QString& key : c.present) EXPECT_TRUE(line.contains(key)) << key.toStdString() << text;
  for (const QString& key : c.absent) EXPECT_FALSE(line.contains(key)) << key.toStdString() << text;
  if (line.contains("deviceType")) {
    EXPECT_EQ(line.value("deviceType").toInt(), 7);
    EXPECT_EQ(line.value("deviceVersion").toInt(), 0x8102);
  }
  if (line.contains("firmware")) {
    EXPECT_EQ(line.value("firmware").toString(), rom);
    EXPECT_EQ(line.value("firmwareSize").toInteger(), ReadAll(rom).size());
    EXPECT_EQ(line.value("firmwareSha256").toString(),
              QCryptographicHash::hash(ReadAll(rom), QCryptographicHash::Sha256).toHex());
  }
  if (line.contains("backup")) {
    EXPECT_EQ(line.value("backup").toString() + "\n", cli.Out());
  }
  if (line.contains("traceFile")) {
    EXPECT_TRUE(QFileInfo::exists(line.value("traceFile").toString()));
  }
}

const QStringList kNoDelay{"--power-delay", "0"};
const QStringList kNeverAnswers{"--power-delay", "3600000"};

INSTANTIATE_TEST_SUITE_P(Outcomes, CliRecordLine,
                         ::testing::Values(RecordCase{"UploadDone",
                                                      kNoDelay,
                                                      {},
                                                      {"upload", "ROM"},
                                                      false,
                                                      0,
                                                      "done",
                                                      {"firmware", "firmwareSha256", "deviceType",
                                                       "seconds", "version"},
                                                      {"traceFile", "backup"}},
                                           RecordCase{"BackupDone",
                                                      kNoDelay,
                                                      {},
                                                      {"backup", "--dir", "DIR"},
                                                      false,
                                                      0,
                                                      "done",
                                                      {"backup", "deviceType"},
                                                      {"firmware", "restored", "verified"}},
                                           RecordCase{"FirmwareRefused",
                                                      kNoDelay,
                                                      {"--type", "8"},
                                                      {"upload", "ROM"},
                                                      false,
                                                      3,
                                                      "file refused",
                                                      {"firmware", "deviceType"},
                                                      {}},
                                           RecordCase{"NoAnswerWithinWait",
                                                      kNeverAnswers,
                                                      {},
                                                      {"info", "--wait", "0.3"},
                                                      false,
                                                      1,
                                                      "failed",
                                                      {"traceFile"},
                                                      {"deviceType", "firmware"}},
                                           RecordCase{"Interrupted",
                                                      kNeverAnswers,
                                                      {},
                                                      {"upload", "ROM"},
                                                      true,
                                                      130,
                                                      "interrupted",
                                                      {"firmware"},
                                                      {"deviceType"}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CliAgainstSimulator, RecordThatCannotBeWrittenOnlyWarns) {
  StartSim({"--power-delay", "0"});
  CliProcess cli(
      {"--port", pty_, "--record", Path("missing/record.jsonl"), "upload", MakeRom("a.rom", 1)});
  EXPECT_EQ(cli.WaitForExit(), 0) << cli.Err().toStdString();
  EXPECT_TRUE(cli.Err().contains("Внимание: запись в журнал обслуживания не сделана: " +
                                 Path("missing/record.jsonl") + " (No such file or directory).\n"))
      << cli.Err().toStdString();
  ASSERT_EQ(StopSim(), 0);
  EXPECT_EQ(BlockFiles().size(), 1);
}

struct HistoryCase {
  const char* name;
  QStringList args;
  QStringList times;  // the first column of each row, in order
};

class CliHistory : public CliAgainstSimulator, public ::testing::WithParamInterface<HistoryCase> {};

TEST_P(CliHistory, ShowsTheRecordNewestLast) {
  // Written out of order (as two machines' clocks may), with one damaged line.
  WriteAll(
      Path("record.jsonl"),
      R"({"time":"2026-12-17T10:00:00Z","command":"backup","port":1,"portPath":"/dev/ttyACM0","usbSerial":"A1","deviceType":7,"deviceVersion":33026,"backup":"/x/2026_12_17_10_00.brev","status":0}
{"time":"2026-12-17T09:00:00Z","command":"upload","portPath":"/dev/pts/3","usbSerial":"B2","firmware":"/x/fw.rom","status":1}
{"time":"2026-12-17T11:00:00Z","comm
{"time":"2026-12-18T08:00:00Z","command":"service","port":1,"portPath":"/dev/ttyACM0","usbSerial":"A1","firmware":"/x/fw.rom","backup":"/x/b.brev","restored":"/x/b.brev","status":0}
)");
  CliProcess cli(QStringList{"history", "--record", Path("record.jsonl")} + GetParam().args);
  ASSERT_EQ(cli.WaitForExit(), 0) << cli.Err().toStdString();
  EXPECT_EQ(cli.Err(), "Пропущено повреждённых строк журнала: 1\n");
  QStringList rows = cli.Out().split('\n', Qt::SkipEmptyParts);
  ASSERT_FALSE(rows.isEmpty());
  EXPECT_TRUE(rows.takeFirst().startsWith("Время  ")) << cli.Out().toStdString();
  QStringList times;
  for (const QString& row : rows) times << row.left(19);
  EXPECT_EQ(times, GetParam().times) << cli.Out().toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Filters, CliHistory,
    ::testing::Values(
        HistoryCase{
            "All", {}, {"2026-12-17 09:00:00", "2026-12-17 10:00:00", "2026-12-18 08:00:00"}},
        HistoryCase{
            "OneDevice", {"--device", "A1"}, {"2026-12-17 10:00:00", "2026-12-18 08:00:00"}},
        HistoryCase{"SinceADay", {"--since", "2026-12-18"}, {"2026-12-18 08:00:00"}},
        HistoryCase{"SinceATime",
                    {"--since", "2026-12-17T09:30:00Z"},
                    {"2026-12-17 10:00:00", "2026-12-18 08:00:00"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CliAgainstSimulator, HistoryRowSaysWhatWasDone) {
  WriteAll(
      Path("record.jsonl"),
      R"({"time":"2026-12-18T08:00:00Z","command":"service","port":1,"portPath":"/dev/ttyACM0","usbSerial":"A1","deviceType":7,"deviceVersion":33026,"firmware":"/x/fw.rom","backup":"/x/b.brev","restored":"/x/b.brev","status":3}
{"time":"2026-12-18T09:00:00Z","command":"service","port":1,"portPath":"/dev/ttyACM0","usbSerial":"A1","deviceType":7,"deviceVersion":33026,"firmware":"/x/fw.rom","backup":"/x/b.brev","restored":"/x/b.brev"}
)");
  CliProcess cli({"history", "--record", Path("record.jsonl")});
  ASSERT_EQ(cli.WaitForExit(), 0) << cli.Err().toStdString();
  EXPECT_EQ(cli.Out(),
            "Время                Порт               МК           Команда  Прошивка  "
            "Резервная копия  Результат\n"
            "2026-12-18 08:00:00  COM1 /dev/ttyACM0  A1 7/0x8102  service  fw.rom    "
            "b.brev           3 файл отклонён\n"
            // A line without a status (written by hand, or cut short) is not shown as a success.
            "2026-12-18 09:00:00  COM1 /dev/ttyACM0  A1 7/0x8102  service  fw.rom    "
            "b.brev           ?\n");
}

}  // namespace

// The service record of pic32boot-cli: one line per command that talks to a device, whatever its
// outcome, with the port, the device as read and the files; a record that cannot be written only
// warns; history shows the record as a table, newest last, skipping damaged lines, fitted to a
// terminal's width, and counts the runs done, failed and interrupted.

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <csignal>

#include "service_record.h"
#include "sim_fixture.h"
#include "terminal_run.h"

namespace {

// One row per outcome of a run that talks to the simulator: simExtra goes to the simulator,
// romExtra to MakeRom, and the rest describes the single record line expected.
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
  const char* reason;   // the line's reason; nullptr: it has none
  // Compared through toInt(0), so 0 also matches a line that has no failedStep field at all.
  int failedStep;       // the step of a visit that failed; 0: none
  // The kind of link failure the line names; nullptr: none.
  const char* linkError = nullptr;
};

class CliRecordLine : public CliAgainstSimulator,
                      public ::testing::WithParamInterface<RecordCase> {};

// The record path is given before the command, so it applies to whatever command the case runs.
TEST_P(CliRecordLine, IsAppendedForTheOutcome) {
  const RecordCase& c = GetParam();
  StartSim(c.simExtra);
  const QString rom = MakeRom("firmware.rom", 1, c.romExtra);
  QStringList args{"--port", pty_, "--record", Path("record.jsonl")};
  // Only whole arguments equal to "ROM" or "DIR" are replaced, unlike the substring replacement in
  // the loader tests.
  for (const QString& a : c.args) args << (a == "ROM" ? rom : a == "DIR" ? Path("backups") : a);

  CliProcess cli(args);
  // The prompt shows that the command is waiting for the device. Under kNeverAnswers the simulator
  // never answers, so SIGINT arrives during that wait, and the case expects status 130 and the
  // outcome "interrupted".
  if (c.interrupt) {
    ASSERT_TRUE(cli.WaitForError("Переподключите питание МК")) << cli.Err().toStdString();
    cli.Signal(SIGINT);
  }
  // WaitForExit gives no value on timeout or on death by a signal, so either of those fails this
  // comparison.
  ASSERT_EQ(cli.WaitForExit(), c.status) << cli.Err().toStdString();
  const std::optional<platform::RecordContents> record =
      platform::ReadRecord(Path("record.jsonl").toStdString());
  ASSERT_TRUE(record);
  // Each run appends exactly one line, and since the record starts absent, it must hold just that
  // one.
  ASSERT_EQ(record->lines.size(), 1u);
  EXPECT_EQ(record->damaged, 0);
  const QJsonObject line = record->lines.front();
  const std::string text = QJsonDocument(line).toJson().toStdString();
  EXPECT_EQ(line.value("program").toString(), "pic32boot-cli") << text;
  EXPECT_EQ(line.value("command").toString(), c.args.front()) << text;
  EXPECT_EQ(line.value("status").toInt(-1), c.status) << text;
  EXPECT_EQ(line.value("outcome").toString(), c.outcome) << text;
  EXPECT_EQ(line.value("portPath").toString(), pty_) << text;
  // The time must parse as an ISO date; its exact value depends on when the test runs.
  EXPECT_TRUE(QDateTime::fromString(line.value("time").toString(), Qt::ISODate).isValid());
  for (const QString& key : c.present) EXPECT_TRUE(line.contains(key)) << key.toStdString() << text;
  for (const QString& key : c.absent) EXPECT_FALSE(line.contains(key)) << key.toStdString() << text;
  if (c.reason) {
    EXPECT_EQ(line.value("reason").toString().toStdString(), c.reason) << text;
  } else {
    EXPECT_FALSE(line.contains("reason")) << text;
  }
  EXPECT_EQ(line.value("failedStep").toInt(0), c.failedStep) << text;
  if (c.linkError) {
    EXPECT_EQ(line.value("linkError").toString().toStdString(), c.linkError) << text;
  } else {
    EXPECT_FALSE(line.contains("linkError")) << text;
  }
  // Checked only when the line names the device: these cases' simulator is read as type 7, version
  // 0x8102, the same values that the history data below writes as 7 and 33026.
  if (line.contains("deviceType")) {
    EXPECT_EQ(line.value("deviceType").toInt(), 7);
    EXPECT_EQ(line.value("deviceVersion").toInt(), 0x8102);
  }
  if (line.contains("firmware")) {
    EXPECT_EQ(line.value("firmware").toString(), rom);
    // The size and SHA-256 (lowercase hex, as toHex gives) are taken from the .rom as it is on
    // disk, so the line identifies the exact build and not just its name.
    EXPECT_EQ(line.value("firmwareSize").toInteger(), ReadAll(rom).size());
    EXPECT_EQ(line.value("firmwareSha256").toString(),
              QCryptographicHash::hash(ReadAll(rom), QCryptographicHash::Sha256).toHex());
  }
  if (line.contains("backup")) {
    // The backup named must exist, and its recorded hash must match the file's current contents.
    EXPECT_TRUE(QFileInfo::exists(line.value("backup").toString())) << text;
    // What a later restore finds the backup by.
    EXPECT_EQ(line.value("backupSha256").toString(),
              QCryptographicHash::hash(ReadAll(line.value("backup").toString()),
                                       QCryptographicHash::Sha256)
                  .toHex())
        << text;
    // A run that succeeded names its backup on standard output too.
    if (c.status == 0) {
      // Standard output must hold the backup path and nothing else, one line, so a script can read
      // it.
      EXPECT_EQ(line.value("backup").toString() + "\n", cli.Out());
    }
  }
  if (line.contains("traceFile")) {
    // A failed run names its trace file, which must exist; this is the temporary folder CliProcess
    // passes when no --trace-dir is given.
    EXPECT_TRUE(QFileInfo::exists(line.value("traceFile").toString()));
  }
}

const QStringList kNoDelay{"--power-delay", "0"};
// A power delay far longer than any wait in these cases, so the device never answers: the 0.3 s
// --wait runs out, or the test interrupts the command.
const QStringList kNeverAnswers{"--power-delay", "3600000"};

// The outcomes: done for upload and backup (0); a file refused because the .rom was made with
// --type 8 for a device of type 7 (3); no answer within --wait (1); interrupted (130); a service
// visit whose upload fails at step 2 through an injected program-result fault, recorded with
// linkError "programFailed" (1); and a visit that refuses the firmware at step 1, before any
// backup is made (3).
INSTANTIATE_TEST_SUITE_P(
    Outcomes, CliRecordLine,
    ::testing::Values(
        RecordCase{"UploadDone",
                   kNoDelay,
                   {},
                   {"upload", "ROM"},
                   false,
                   0,
                   "done",
                   {"firmware", "firmwareSha256", "deviceType", "seconds", "version"},
                   {"traceFile", "backup"},
                   nullptr,
                   0},
        RecordCase{"BackupDone",
                   kNoDelay,
                   {},
                   {"backup", "--dir", "DIR"},
                   false,
                   0,
                   "done",
                   {"backup", "backupSha256", "deviceType"},
                   {"firmware", "restored", "verified", "otherDevice"},
                   nullptr,
                   0},
        RecordCase{"FirmwareRefused",
                   kNoDelay,
                   {"--type", "8"},
                   {"upload", "ROM"},
                   false,
                   3,
                   "file refused",
                   {"firmware", "deviceType"},
                   {},
                   "Тип МК не совпадает с версией ПО.",
                   0},
        // The reason is what ended the run, not the trace file's name said after it.
        RecordCase{"NoAnswerWithinWait",
                   kNeverAnswers,
                   {},
                   {"info", "--wait", "0.3"},
                   false,
                   1,
                   "failed",
                   {"traceFile"},
                   {"deviceType", "firmware"},
                   "Устройство не ответило за 0.3 с (--wait). Проверьте соединение и питание и "
                   "повторите.",
                   0},
        RecordCase{"Interrupted",
                   kNeverAnswers,
                   {},
                   {"upload", "ROM"},
                   true,
                   130,
                   "interrupted",
                   {"firmware"},
                   {"deviceType"},
                   "Прервано до начала записи: в МК ничего не записано.",
                   0},
        // A visit's reason is its failed step's error, not the lines that say where it stopped.
        RecordCase{"VisitStopsAtTheUpload",
                   {"--power-delay", "0", "--fault", "program-result=02,00:at=1:count=3"},
                   {},
                   {"service", "ROM", "--dir", "DIR", "--yes"},
                   false,
                   1,
                   "failed",
                   {"firmware", "backup", "traceFile"},
                   {},
                   "Ошибка стирания памяти программ.",
                   2,
                   "programFailed"},
        RecordCase{"VisitRefusesTheFirmwareAtTheBackup",
                   kNoDelay,
                   {"--type", "8"},
                   {"service", "ROM", "--dir", "DIR", "--yes"},
                   false,
                   3,
                   "file refused",
                   {"firmware", "deviceType"},
                   {"backup"},
                   "Тип МК не совпадает с версией ПО.",
                   1}),
    [](const auto& info) { return std::string(info.param.name); });

// The "missing" folder is never created, so opening the record fails with ENOENT; the upload still
// ends with status 0 and only a warning is printed.
TEST_F(CliAgainstSimulator, RecordThatCannotBeWrittenOnlyWarns) {
  StartSim({"--power-delay", "0"});
  CliProcess cli(
      {"--port", pty_, "--record", Path("missing/record.jsonl"), "upload", MakeRom("a.rom", 1)});
  EXPECT_EQ(cli.WaitForExit(), 0) << cli.Err().toStdString();
  EXPECT_TRUE(cli.Err().contains("Внимание: запись в журнал обслуживания не сделана: " +
                                 Path("missing/record.jsonl") + " (No such file or directory).\n"))
      << cli.Err().toStdString();
  ASSERT_EQ(StopSim(), 0);
  // One block file in the simulator shows the firmware was still sent despite the unwritable
  // record.
  EXPECT_EQ(BlockFiles().size(), 1);
}

struct HistoryCase {
  const char* name;
  QStringList args;
  QStringList times;  // the first column of each row, in order
};

class CliHistory : public CliAgainstSimulator, public ::testing::WithParamInterface<HistoryCase> {};

// Lines are written out of time order, and the third is cut off partway; history must skip that
// line, report one damaged line on standard error, and list the rest sorted by time.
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
  // The first row is the header; in each later row the first 19 characters are the time, shown as
  // "YYYY-MM-DD HH:MM:SS", with the T and Z dropped.
  QStringList rows = cli.Out().split('\n', Qt::SkipEmptyParts);
  ASSERT_FALSE(rows.isEmpty());
  EXPECT_TRUE(rows.takeFirst().startsWith("Время  ")) << cli.Out().toStdString();
  QStringList times;
  for (const QString& row : rows) times << row.left(19);
  EXPECT_EQ(times, GetParam().times) << cli.Out().toStdString();
}

// --device matches usbSerial, so the 09:00 line from B2 is left out. --since with a day keeps
// lines from that day's start, and --since with a time keeps 10:00 but not 09:00.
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

// Four runs: an upload done, a visit failed at its step 2, a visit interrupted, a restore whose
// file was refused (its reason holding an escape sequence, as a hostile record might).
const char kFourRuns[] =
    R"({"time":"2026-12-17T09:00:00Z","command":"upload","port":1,"portPath":"/dev/ttyACM0","usbSerial":"A1","deviceType":7,"deviceVersion":33026,"firmware":"/x/fw.rom","firmwareSha256":"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa","status":0}
{"time":"2026-12-17T10:00:00Z","command":"service","port":1,"portPath":"/dev/ttyACM0","usbSerial":"A1","deviceType":7,"deviceVersion":33026,"firmware":"/x/fw.rom","firmwareSha256":"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa","backup":"/x/2026_12_17_10_00.brev","status":1,"failedStep":2,"reason":"Ошибка стирания памяти программ."}
{"time":"2026-12-18T08:00:00Z","command":"service","portPath":"/dev/pts/3","usbSerial":"B2","firmware":"/x/fw.rom","firmwareSha256":"bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb","status":130,"reason":"Прервано до начала записи: в МК ничего не записано."}
{"time":"2026-12-18T09:00:00Z","command":"restore","portPath":"/dev/pts/3","restored":"/x/old.brev","status":3,"reason":"/x/old.brev: \u001b[2J повреждён: записей в таблице больше, чем в файле."}
)";

struct HistoryTableCase {
  const char* name;
  // Zero runs the command as a plain process, so its standard output is a pipe and not a terminal.
  int columns;  // of the terminal; 0: standard output is no terminal
  const char* table;
};

class CliHistoryTable : public CliAgainstSimulator,
                        public ::testing::WithParamInterface<HistoryTableCase> {};

TEST_P(CliHistoryTable, SaysWhatWasDoneAndWhyItFailedWithinTheWidth) {
  WriteAll(Path("record.jsonl"), kFourRuns);
  const QStringList args{"history", "--record", Path("record.jsonl")};
  QString out;
  if (GetParam().columns > 0) {
    // On a terminal of that width, every line of the output must fit within the given number of
    // columns.
    const TerminalRun run = RunOnTerminal(args, GetParam().columns);
    ASSERT_EQ(run.status, 0) << run.text.toStdString();
    out = run.text;
    for (const QString& line : out.split('\n')) {
      EXPECT_LE(line.size(), GetParam().columns) << line.toStdString();
    }
  } else {
    CliProcess cli(args);
    ASSERT_EQ(cli.WaitForExit(), 0) << cli.Err().toStdString();
    out = cli.Out();
  }
  EXPECT_EQ(out.toStdString(), GetParam().table);
}

// Without a terminal, each run is one line: port 1 is shown as COM1 ahead of the path, a status is
// shown with its meaning, a failedStep of 2 prefixes the reason with the step out of 3, files are
// shown by name only, a restored file is shown with "←", and the escape character is printed as
// the text \x1B, not sent to the terminal. At 80 columns, the time and the headers wrap in their
// columns, and the files and the reason follow on indented lines, the reason wrapping with a
// four-space indent.
INSTANTIATE_TEST_SUITE_P(
    Widths, CliHistoryTable,
    ::testing::Values(
        // One line per run, as scripts read it.
        HistoryTableCase{
            "NoTerminal", 0,
            "Время                Порт               Серийный номер  МК        Команда  Результат  "
            "      Прошивка  Резервная копия        Причина\n"
            "2026-12-17 09:00:00  COM1 /dev/ttyACM0  A1              7/0x8102  upload   0 "
            "выполнено      fw.rom\n"
            "2026-12-17 10:00:00  COM1 /dev/ttyACM0  A1              7/0x8102  service  1 сбой   "
            "        fw.rom    2026_12_17_10_00.brev  Шаг 2 из 3: Ошибка стирания памяти "
            "программ.\n"
            "2026-12-18 08:00:00  /dev/pts/3         B2                        service  130 "
            "прервано     fw.rom                           Прервано до начала записи: в МК ничего "
            "не записано.\n"
            "2026-12-18 09:00:00  /dev/pts/3                                   restore  3 файл "
            "отклонён            ← old.brev             /x/old.brev: \\x1B[2J повреждён: записей в "
            "таблице больше, чем в файле.\n"},
        // The file names and the reason under each row; the row's columns wrapped to fit.
        HistoryTableCase{
            "EightyColumns", 80,
            "Время       Порт               Серийный  МК        Команда  Результат\n"
            "                               номер\n"
            "2026-12-17  COM1 /dev/ttyACM0  A1        7/0x8102  upload   0 выполнено\n"
            "09:00:00\n"
            "  Прошивка: fw.rom\n"
            "2026-12-17  COM1 /dev/ttyACM0  A1        7/0x8102  service  1 сбой\n"
            "10:00:00\n"
            "  Прошивка: fw.rom\n"
            "  Резервная копия: 2026_12_17_10_00.brev\n"
            "  Причина: Шаг 2 из 3: Ошибка стирания памяти программ.\n"
            "2026-12-18  /dev/pts/3         B2                  service  130 прервано\n"
            "08:00:00\n"
            "  Прошивка: fw.rom\n"
            "  Причина: Прервано до начала записи: в МК ничего не записано.\n"
            "2026-12-18  /dev/pts/3                             restore  3 файл\n"
            "09:00:00                                                    отклонён\n"
            "  Резервная копия: ← old.brev\n"
            "  Причина: /x/old.brev: \\x1B[2J повреждён: записей в таблице больше, чем в\n"
            "    файле.\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// The first line has status 3 and the second has none; the second must be shown with "?" and
// counted as failed, so the summary reads two runs, none done, two failed, a 0.0% share.
TEST_F(CliAgainstSimulator, HistoryLineWithoutAStatusIsNoSuccess) {
  WriteAll(
      Path("record.jsonl"),
      R"({"time":"2026-12-18T08:00:00Z","command":"service","port":1,"portPath":"/dev/ttyACM0","usbSerial":"A1","deviceType":7,"deviceVersion":33026,"firmware":"/x/fw.rom","backup":"/x/b.brev","restored":"/x/b.brev","status":3}
{"time":"2026-12-18T09:00:00Z","command":"service","port":1,"portPath":"/dev/ttyACM0","usbSerial":"A1","deviceType":7,"deviceVersion":33026,"firmware":"/x/fw.rom","backup":"/x/b.brev","restored":"/x/b.brev"}
)");
  CliProcess cli({"history", "--record", Path("record.jsonl")});
  ASSERT_EQ(cli.WaitForExit(), 0) << cli.Err().toStdString();
  EXPECT_EQ(cli.Out(),
            "Время                Порт               Серийный номер  МК        Команда  "
            "Результат        Прошивка  Резервная копия  Причина\n"
            "2026-12-18 08:00:00  COM1 /dev/ttyACM0  A1              7/0x8102  service  "
            "3 файл отклонён  fw.rom    b.brev\n"
            // A line without a status (written by hand, or cut short) is not shown as a success.
            "2026-12-18 09:00:00  COM1 /dev/ttyACM0  A1              7/0x8102  service  "
            "?                fw.rom    b.brev\n");
  // Nor counted as one.
  CliProcess summary({"history", "--record", Path("record.jsonl"), "--summary"});
  ASSERT_EQ(summary.WaitForExit(), 0) << summary.Err().toStdString();
  EXPECT_EQ(summary.Out(),
            "Всего  Выполнено  Сбой  Прервано  Доля выполненных\n"
            "2      0          2     0         0.0%\n");
}

struct SummaryCase {
  const char* name;
  QStringList args;
  const char* table;
};

class CliHistorySummary : public CliAgainstSimulator,
                          public ::testing::WithParamInterface<SummaryCase> {};

// kFourRuns has statuses 0, 1, 130 and 3: one done, two failed (a refused file counts as failed),
// one interrupted, so the share is 1 of 4 = 25.0%.
TEST_P(CliHistorySummary, CountsTheRunsDoneFailedAndInterrupted) {
  WriteAll(Path("record.jsonl"), kFourRuns);
  CliProcess cli(QStringList{"history", "--record", Path("record.jsonl"), "--summary"} +
                 GetParam().args);
  ASSERT_EQ(cli.WaitForExit(), 0) << cli.Err().toStdString();
  EXPECT_EQ(cli.Out().toStdString(), GetParam().table);
}

// A refused file counts as failed: the device was not serviced. "—": the line has no such value.
INSTANTIATE_TEST_SUITE_P(
    By, CliHistorySummary,
    ::testing::Values(
        SummaryCase{"All",
                    {},
                    "Всего  Выполнено  Сбой  Прервано  Доля выполненных\n"
                    "4      1          2     1         25.0%\n"},
        SummaryCase{"Day",
                    {"--by", "day"},
                    "День        Всего  Выполнено  Сбой  Прервано  Доля выполненных\n"
                    "2026-12-17  2      1          1     0         50.0%\n"
                    "2026-12-18  2      0          1     1         0.0%\n"},
        // Another build under the same name counts apart.
        SummaryCase{"Firmware",
                    {"--by", "firmware"},
                    "Прошивка         Всего  Выполнено  Сбой  Прервано  Доля выполненных\n"
                    "fw.rom aaaaaaaa  2      1          1     0         50.0%\n"
                    "fw.rom bbbbbbbb  1      0          0     1         0.0%\n"
                    "—                1      0          1     0         0.0%\n"},
        SummaryCase{"Port",
                    {"--by", "port"},
                    "Порт               Всего  Выполнено  Сбой  Прервано  Доля выполненных\n"
                    "/dev/pts/3         2      0          1     1         0.0%\n"
                    "COM1 /dev/ttyACM0  2      1          1     0         50.0%\n"},
        SummaryCase{"Device",
                    {"--by", "device"},
                    "Серийный номер  Всего  Выполнено  Сбой  Прервано  Доля выполненных\n"
                    "A1              2      1          1     0         50.0%\n"
                    "B2              1      0          0     1         0.0%\n"
                    "—               1      0          1     0         0.0%\n"},
        SummaryCase{"OneDeviceSinceADay",
                    {"--by", "day", "--device", "A1", "--since", "2026-12-17T09:30:00Z"},
                    "День        Всего  Выполнено  Сбой  Прервано  Доля выполненных\n"
                    "2026-12-17  1      0          1     0         0.0%\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// Only the last non-empty line of the output is parsed. Groups come in the same order as the table
// (A1, B2, then no serial), and the share is a fraction such as 0.5, not a percentage.
TEST_F(CliAgainstSimulator, HistorySummaryInJsonGivesTheCountsPerValue) {
  WriteAll(Path("record.jsonl"), kFourRuns);
  CliProcess cli(
      {"history", "--record", Path("record.jsonl"), "--summary", "--by", "device", "--json"});
  ASSERT_EQ(cli.WaitForExit(), 0) << cli.Err().toStdString();
  const QJsonArray groups =
      QJsonDocument::fromJson(cli.Out().split('\n', Qt::SkipEmptyParts).last().toUtf8())
          .object()
          .value("groups")
          .toArray();
  ASSERT_EQ(groups.size(), 3) << cli.Out().toStdString();
  EXPECT_EQ(groups[0].toObject(), (QJsonObject{{"device", "A1"},
                                               {"total", 2},
                                               {"done", 1},
                                               {"failed", 1},
                                               {"interrupted", 0},
                                               {"share", 0.5}}));
  // The lines without a serial number: no value.
  EXPECT_TRUE(groups[2].toObject().value("device").isNull());
  // A summary in JSON carries only the groups, not the individual record lines.
  EXPECT_FALSE(cli.Out().contains("\"lines\""));
}

TEST_F(CliAgainstSimulator, HistoryByWithoutSummaryIsAUsageError) {
  // --by without --summary, and --by with an unknown value, both end with usage status 2; the
  // record file is never written in this test.
  CliProcess cli({"history", "--record", Path("record.jsonl"), "--by", "day"});
  EXPECT_EQ(cli.WaitForExit(), 2);
  CliProcess unknown({"history", "--record", Path("record.jsonl"), "--summary", "--by", "week"});
  EXPECT_EQ(unknown.WaitForExit(), 2);
}

}  // namespace

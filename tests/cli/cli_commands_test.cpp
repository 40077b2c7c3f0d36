// pic32boot-cli's reports and options end to end against pic32boot-sim: info, ports, inspect,
// diff, restore --verify, --wait, --trace, --json, --quiet, the trace file of a failed run, and
// Ctrl-C between two entries of a restore.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <algorithm>
#include <csignal>

#include "service_record.h"
#include "settings_file.h"
#include "sim_fixture.h"

namespace {

// Every line of `out` as a JSON object; a line that is none fails the test.
std::vector<QJsonObject> JsonLines(const QString& out) {
  // A line that fails to parse is an EXPECT, not an ASSERT, so every bad line is reported and
  // still pushed as an empty object. SkipEmptyParts drops the empty piece after the final newline.
  std::vector<QJsonObject> objects;
  for (const QString& line : out.split('\n', Qt::SkipEmptyParts)) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(line.toUtf8(), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << line.toStdString();
    EXPECT_TRUE(doc.isObject()) << line.toStdString();
    objects.push_back(doc.object());
  }
  return objects;
}

// The path named after "Последние кадры обмена записаны в файл ", or "".
QString TraceFileNamed(const QString& err) {
  // The dot stops at a line break, so the capture is the rest of that one line. Only the first
  // such line counts.
  const QRegularExpressionMatch m =
      QRegularExpression("Последние кадры обмена записаны в файл (.*)\n").match(err);
  // No match gives an empty string, which is how the tests show that a successful run left no
  // trace file.
  return m.hasMatch() ? m.captured(1) : QString();
}

TEST_F(CliAgainstSimulator, InfoPrintsTheIdentityAndTheSettingsTableAndWritesNothing) {
  StartSim({"--power-delay", "0", "--version", "0x8004"});
  CliProcess cli({"--port", pty_, "info"});
  ASSERT_EQ(cli.WaitForExit(), 0) << cli.Err().toStdString();
  // Each entry starts where the previous one ends: 128 + 36 = 164, 164 + 74 = 238, and so on up to
  // 798 + 420 = 1218.
  EXPECT_EQ(cli.Out(),
            "DeviceType: 7\n"
            "DeviceVersion: 0x8004 (32772)\n"
            "ChunkSize: 128 байт\n"
            "EntryCount: 7\n"
            "FatVersion: 0x0101 (257)\n"
            "  запись 1: адрес 128 (0x0080), длина 36\n"
            "  запись 2: адрес 164 (0x00A4), длина 74\n"
            "  запись 3: адрес 238 (0x00EE), длина 100\n"
            "  запись 4: адрес 338 (0x0152), длина 260\n"
            "  запись 5: адрес 598 (0x0256), длина 52\n"
            "  запись 6: адрес 650 (0x028A), длина 148\n"
            "  запись 7: адрес 798 (0x031E), длина 420\n");
  ASSERT_EQ(StopSim(), 0);
  // The whole list is compared, so any extra request, a write included, fails the test.
  EXPECT_EQ(Sent(), (std::vector<int>{kIdentify, 5, 5, 5}));
}

TEST_F(CliAgainstSimulator, DeviceThatNeverAnswersEndsAfterWaitWithStatus1AndATraceFile) {
  // The bootloader would answer only after an hour.
  StartSim({"--power-delay", "3600000"});
  // --wait 1 bounds the wait at one second. --json makes the last line of standard output a result
  // object that carries the trace file's path.
  CliProcess cli({"--port", pty_, "info", "--wait", "1", "--json", "--trace-dir", Path("traces")});
  ASSERT_EQ(cli.WaitForExit(), 1) << cli.Err().toStdString();
  EXPECT_TRUE(cli.Err().contains(
      "Устройство не ответило за 1 с (--wait). Проверьте соединение и питание и повторите.\n"))
      << cli.Err().toStdString();

  // The failed run left the last frames in the folder named, and said where.
  const QString trace = TraceFileNamed(cli.Err());
  ASSERT_FALSE(trace.isEmpty()) << cli.Err().toStdString();
  EXPECT_EQ(QFileInfo(trace).absolutePath(), QFileInfo(Path("traces")).absoluteFilePath());
  const QString text = QString::fromUtf8(ReadAll(trace));
  // The trace numbers the attempts of a request: #1 is the first Identify as written to the line,
  // and #3 is an attempt that ends without an answer. \d+ accepts whatever number opens each line.
  EXPECT_TRUE(text.contains(QRegularExpression("\n\\d+ #1 H>D 06 FC 01 00 01 FC\n")))
      << text.toStdString();
  EXPECT_TRUE(text.contains(QRegularExpression(
      "\n\\d+ #3 --- RS232. Нет связи. Проверьте правильность соединения PC и устройства.\n")))
      << text.toStdString();
  const std::vector<QJsonObject> lines = JsonLines(cli.Out());
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back().value("event").toString(), "result");
  EXPECT_EQ(lines.back().value("status").toInt(), 1);
  // The JSON result names the same file that standard error named.
  EXPECT_EQ(lines.back().value("traceFile").toString(), trace);
}

TEST_F(CliAgainstSimulator, LinkFaultEndsTheUploadWithStatus1AndTheLinksMessage) {
  // Every reply to a chunk of the firmware comes with a wrong checksum.
  StartSim({"--power-delay", "0", "--fault", "corrupt:cmd=10"});
  const QString rom = MakeRom("firmware.rom", 2);
  CliProcess cli({"--port", pty_, "upload", rom, "--quiet"});
  // A corrupted reply is a link fault, so the status is 1, not the bad-file status 3 of the report
  // cases below.
  ASSERT_EQ(cli.WaitForExit(), 1);
  // With --quiet, the link's message is the first thing on standard error, followed at once by the
  // trace path.
  EXPECT_TRUE(
      cli.Err().startsWith("RS232. Ошибка обмена.(0)\n"
                           "Последние кадры обмена записаны в файл "))
      << cli.Err().toStdString();
  const QString trace = TraceFileNamed(cli.Err());
  EXPECT_TRUE(trace.endsWith(".log")) << trace.toStdString();
  EXPECT_TRUE(QString::fromUtf8(ReadAll(trace)).contains(" #3 --- RS232. Ошибка обмена.(0)\n"));
}

TEST_F(CliAgainstSimulator, TraceShowsTheRetriedFramesOfAnInjectedFault) {
  // The reply to the first ProgramBlock is lost: the link sends it again.
  StartSim({"--power-delay", "0", "--fault", "drop:cmd=20:at=1"});
  const QString rom = MakeRom("firmware.rom", 1);
  CliProcess cli({"--port", pty_, "upload", rom, "--trace"});
  ASSERT_EQ(cli.WaitForExit(), 0) << cli.Err().toStdString();
  const QString err = cli.Err();
  // The first attempt gets its echo but no reply and fails. Attempt #2 gets the echo and then the
  // device's reply, so the upload still ends with status 0.
  const QRegularExpression retried(
      "\n\\d+ #1 H>D 0A FC 01 00 14 00 00 00 9D 48\n"
      "\\d+ #1 echo 0A FC 01 00 14 00 00 00 9D 48\n"
      "\\d+ #1 --- RS232. Нет связи. Проверьте правильность соединения PC и устройства.\n"
      "\\d+ #2 H>D 0A FC 01 00 14 00 00 00 9D 48\n"
      "\\d+ #2 echo 0A FC 01 00 14 00 00 00 9D 48\n"
      "\\d+ #2 D>H 08 FC 01 00 14 00 00 E7\n");
  EXPECT_TRUE(err.contains(retried)) << err.toStdString();
  // A run that succeeds leaves no trace file.
  EXPECT_TRUE(TraceFileNamed(err).isEmpty());
}

TEST_F(CliAgainstSimulator, JsonIsOneObjectPerLineFromStartToResultAndQuietLeavesNoMessages) {
  StartSim({"--power-delay", "0"});
  const QString rom = MakeRom("firmware.rom", 4);
  CliProcess cli({"--json", "--quiet", "--port", pty_, "upload", rom});
  ASSERT_EQ(cli.WaitForExit(), 0) << cli.Err().toStdString();
  // --quiet leaves standard error empty even though messages are produced; they reach the caller
  // only as JSON "message" events.
  EXPECT_TRUE(cli.Err().isEmpty()) << cli.Err().toStdString();

  const std::vector<QJsonObject> lines = JsonLines(cli.Out());
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines.front().value("event").toString(), "start");
  EXPECT_EQ(lines.front().value("command").toString(), "upload");
  const QJsonObject result = lines.back();
  EXPECT_EQ(result.value("event").toString(), "result");
  EXPECT_EQ(result.value("status").toInt(-1), 0);
  EXPECT_EQ(result.value("outcome").toString(), "done");
  EXPECT_EQ(result.value("file").toString(), rom);
  std::vector<int> percents;
  QStringList steps;
  QStringList messages;
  for (const QJsonObject& line : lines) {
    const QString event = line.value("event").toString();
    if (event == "progress") percents.push_back(line.value("percent").toInt());
    if (event == "step") steps << line.value("text").toString();
    if (event == "message") messages << line.value("text").toString();
  }
  // There is one step per block: with 4 blocks each step adds 100 / 4 = 25 percent, starting from
  // 0.
  EXPECT_EQ(percents, (std::vector<int>{0, 25, 50, 75, 100}));
  // The simulator answers at once: no request to reconnect the power.
  EXPECT_EQ(steps, (QStringList{"Определение версии МК...", "Загрузка прошивки..."}));
  EXPECT_TRUE(messages.contains("Не отключайте питание МК до конца записи."));
  EXPECT_EQ(messages.last(),
            "Загрузка окончена. Производится сброс настроек. Через 10 секуд отключите МК от "
            "компьютера.");
}

TEST_F(CliAgainstSimulator, RestoreVerifyReadsBackWhatItWroteAndSaysVerified) {
  // The device starts with non-factory settings, so that the upload's reset below makes the
  // restore's work visible in the final dump.
  const QByteArray start = ChangedSettings(FactorySettings(Path("factory")));
  WriteAll(Path("start.bin"), start);
  StartSim({"--power-delay", "0", "--settings", Path("start.bin")});
  CliProcess backup({"--port", pty_, "backup", "--dir", Path("backups")});
  ASSERT_EQ(backup.WaitForExit(), 0) << backup.Err().toStdString();
  // The upload resets the settings, so the restore that follows has something to put back.
  CliProcess upload({"--port", pty_, "upload", MakeRom("firmware.rom", 1)});
  ASSERT_EQ(upload.WaitForExit(), 0) << upload.Err().toStdString();

  CliProcess restore({"--port", pty_, "restore", backup.Out().trimmed(), "--yes", "--verify",
                      "--record", Path("record.jsonl")});
  ASSERT_EQ(restore.WaitForExit(), 0) << restore.Err().toStdString();
  EXPECT_TRUE(restore.Err().contains("Настройки записаны в МК\nПроверка записанных настроек...\n"))
      << restore.Err().toStdString();
  EXPECT_TRUE(restore.Err().endsWith("100%\nПроверено: настройки в МК совпадают с файлом.\n"))
      << restore.Err().toStdString();
  ASSERT_EQ(StopSim(), 0);
  // The memory equals the starting settings: the backup, taken before the reset, was written back
  // whole.
  EXPECT_EQ(DumpedSettings(), start);
  // The service record says that the restore was read back and matched.
  const std::optional<platform::RecordContents> record =
      platform::ReadRecord(Path("record.jsonl").toStdString());
  ASSERT_TRUE(record);
  ASSERT_EQ(record->lines.size(), 1u);
  // Only the restore was given --record, so the record holds exactly one line.
  EXPECT_EQ(record->lines[0].value("verified"), QJsonValue(true));
}

TEST_F(CliAgainstSimulator, CtrlCDuringARestoreFinishesTheEntryAndSaysWhichWereWritten) {
  const QByteArray factory = FactorySettings(Path("factory"));
  const QByteArray changed = ChangedSettings(factory);
  // The file holds memory from offset 32 up to 4096, the same span CliFileReports::Brev uses by
  // default.
  WriteAll(Path("settings.brev"),
           Bytes(boot::BuildSettingsFile(
               0x8102, std::vector<uint8_t>(changed.begin() + 32, changed.begin() + 4096))));
  // Each entry's store takes 300 ms: the interrupt comes while entry 1 is stored.
  StartSim({"--power-delay", "0", "--write-delay", "300"});
  CliProcess cli({"--port", pty_, "restore", Path("settings.brev"), "--yes"});
  // Polls the simulator's list of received commands until the first store has been sent, so SIGINT
  // lands inside that 300 ms store.
  ASSERT_TRUE(WaitUntil([this] {
    const std::vector<int> sent = Sent();
    return std::count(sent.begin(), sent.end(), kStoreSettingsRegion) > 0;
  }));

  cli.Signal(SIGINT);
  // 130 is 128 plus SIGINT's number 2, the usual exit code of a program ended by Ctrl-C.
  EXPECT_EQ(cli.WaitForExit(), 130);
  ASSERT_EQ(StopSim(), 0);
  const std::vector<int> sent = Sent();
  const auto stored = std::count(sent.begin(), sent.end(), kStoreSettingsRegion);
  // At least entry 1 and fewer than all 7 entries were stored, so the interrupt really fell
  // between entries.
  ASSERT_GE(stored, 1);
  ASSERT_LT(stored, 7);
  // Every prepared entry was also stored, so no entry was left prepared but not stored.
  EXPECT_EQ(std::count(sent.begin(), sent.end(), kPrepareSettingsRegion), stored);
  // A single stored entry is named "1", and more are named as a range with an en dash; for
  // example, 3 stored gives "1–3".
  const QString written = stored == 1 ? "1" : "1–" + QString::number(stored);
  EXPECT_TRUE(cli.Err().contains("Прервано во время записи настроек: записаны записи " + written +
                                 ", остальные остались прежними. Запишите настройки снова.\n"))
      << cli.Err().toStdString();
  // The entries stored are whole: entry 1 holds the file's bytes, the last one the factory's.
  const QByteArray memory = DumpedSettings();
  // Entry 1 starts at 128 and holds the file's bytes. Entry 7, at 798, was never reached because
  // fewer than 7 entries were stored, so it still holds the factory's bytes.
  EXPECT_EQ(memory.mid(128, 32), changed.mid(128, 32));
  EXPECT_EQ(memory.mid(798, 416), factory.mid(798, 416));
}

TEST_F(CliAgainstSimulator, PortsListsTheBoundPortWithItsNumber) {
  StartSim({"--power-delay", "0"});
  const QString program = CopyProgramInto("bin");
  // Binds COM5 to the simulator's pty in an ini file written into the folder of the program copy
  // that is run below. The line ends are CR LF.
  WriteAll(Path("bin/pic32boot.ini"), "[Ports]\r\nCOM5=" + pty_.toUtf8() + "\r\n");

  CliProcess text({"ports"}, program);
  ASSERT_EQ(text.WaitForExit(), 0) << text.Err().toStdString();
  EXPECT_TRUE(text.Out().contains(QRegularExpression("^Порт +Путь +USB")))
      << text.Out().toStdString();
  // The COM5 row ends right after its path, with nothing in the USB columns.
  EXPECT_TRUE(
      text.Out().contains(QRegularExpression("\nCOM5 +" + QRegularExpression::escape(pty_) + "\n")))
      << text.Out().toStdString();

  CliProcess json({"ports", "--json"}, program);
  ASSERT_EQ(json.WaitForExit(), 0) << json.Err().toStdString();
  const std::vector<QJsonObject> lines = JsonLines(json.Out());
  ASSERT_FALSE(lines.empty());
  const QJsonArray ports = lines.back().value("ports").toArray();
  const auto bound = std::find_if(ports.begin(), ports.end(), [](const QJsonValue& port) {
    return port.toObject().value("number").toInt() == 5;
  });
  ASSERT_NE(bound, ports.end());
  EXPECT_EQ(bound->toObject().value("path").toString(), pty_);
  // The bound pty is listed under its number 5 but is not flagged as the device's port.
  EXPECT_FALSE(bound->toObject().value("device").toBool());
  // Listing opens no port.
  ASSERT_EQ(StopSim(), 0);
  EXPECT_TRUE(Sent().empty());
}

// Small files for inspect and diff, made from the simulator's factory settings.
class CliFileReports : public CliAgainstSimulator {
 protected:
  // Keeps the factory memory once per test; every file used by the cases is derived from it.
  void SetUp() override {
    CliAgainstSimulator::SetUp();
    factory_ = FactorySettings(Path("factory"));
  }
  // Writes a settings file from `size` bytes of memory starting at offset 32; the default of 4064
  // reaches offset 4096. With size 700 the data ends at 32 + 700 = 732, inside entry 6 (650 to
  // 798), which gives the CUT case.
  QString Brev(const QString& name, QByteArray memory, int size = 4064) {
    const QString path = Path(name);
    WriteAll(path,
             Bytes(boot::BuildSettingsFile(
                 0x8102, std::vector<uint8_t>(memory.begin() + 32, memory.begin() + 32 + size))));
    return path;
  }
  QByteArray factory_;
};

struct ReportCase {
  const char* name;
  // "GOOD", "OTHER", "ONEBYTE", "SHORT", "CUT", "NEGATIVE", "ROM" stand for the fixtures
  QStringList args;
  int status;
  QStringList out;  // lines standard output holds
  const char* err;  // what standard error holds
};

class CliReports : public CliFileReports, public ::testing::WithParamInterface<ReportCase> {};

TEST_P(CliReports, DescribeTheFilesOffline) {
  QByteArray other = factory_;
  // Flipping bytes 170 and 180 changes entry 2, which spans 164 to 238, in 2 bytes. oneByte flips
  // only byte 170.
  other[170] = static_cast<char>(other[170] ^ 1);
  other[180] = static_cast<char>(other[180] ^ 1);
  QByteArray oneByte = factory_;
  oneByte[170] = static_cast<char>(oneByte[170] ^ 1);
  QByteArray negative = factory_;  // EntryCount overwritten with FF FF FF FF
  for (int i = 32; i < 36; ++i) negative[i] = static_cast<char>(0xFF);
  const QMap<QString, QString> files{
      {"GOOD", Brev("good.brev", factory_)},         {"OTHER", Brev("other.brev", other)},
      {"SHORT", Brev("short.brev", factory_, 60)},   {"CUT", Brev("cut.brev", factory_, 700)},
      {"NEGATIVE", Brev("negative.brev", negative)}, {"ROM", MakeRom("firmware.rom", 2)},
      {"ONEBYTE", Brev("one-byte.brev", oneByte)}};
  QStringList args = GetParam().args;
  // Each placeholder is replaced as a substring inside every argument, not only where it forms a
  // whole argument.
  for (auto it = files.begin(); it != files.end(); ++it) args.replaceInStrings(it.key(), *it);

  CliProcess cli(args);
  EXPECT_EQ(cli.WaitForExit(), GetParam().status) << cli.Err().toStdString();
  for (const QString& line : GetParam().out) {
    EXPECT_TRUE(cli.Out().contains(line + "\n")) << line.toStdString() << "\nin\n"
                                                 << cli.Out().toStdString();
  }
  // An empty expected text is contained in any string, so the cases with "" put no demand on
  // standard error.
  EXPECT_TRUE(cli.Err().contains(GetParam().err)) << cli.Err().toStdString();
}

// In the Rom case, block 2 at 0x9D001000 lies 0x1000 = 4096 bytes past 0x9D000000. Two blocks of
// 4096 end at position 8192, where the 7 unsent bytes begin. Malformed settings files end with
// status 3.
INSTANTIATE_TEST_SUITE_P(
    Cases, CliReports,
    ::testing::Values(
        ReportCase{"Rom",
                   {"inspect", "ROM"},
                   0,
                   {"DeviceType: 7", "DeviceVersion: 0x8102 (33026)", "BaseAddress: 0x1D000000",
                    "Блоков: 2", "  блок 2: адрес 0x9D001000",
                    "Не отправляются: 7 байт с позиции 8192 (окончание файла среди них)"},
                   ""},
        ReportCase{"SoundBrev",
                   {"inspect", "GOOD"},
                   0,
                   {"DeviceVersion: 0x8102 (33026)", "EntryCount: 7", "FatVersion: 0x0101 (257)",
                    "  запись 7: адрес 798 (0x031E), длина 420",
                    "Запись в МК возможна, если в нём DeviceVersion 0x8102 и FatVersion 0x0101."},
                   ""},
        ReportCase{"BrevCutInsideItsEntries",
                   {"inspect", "CUT"},
                   3,
                   {"  запись 6: адрес 650 (0x028A), длина 148 — данные не умещаются в файле",
                    "Запись в МК будет отклонена: entry 6: its data lies beyond the end of the "
                    "file"},
                   "Файл настроек повреждён или не подходит к устройству.\n"},
        ReportCase{"BrevWithANegativeEntryCount",
                   {"inspect", "NEGATIVE"},
                   3,
                   {"EntryCount: -1", "Запись в МК будет отклонена: EntryCount is -1: negative"},
                   "Файл настроек повреждён или не подходит к устройству.\n"},
        ReportCase{"BrevShorterThanItsTable",
                   {"inspect", "SHORT"},
                   3,
                   {},
                   "Файл настроек повреждён или не подходит к устройству.\n"},
        ReportCase{"SameFiles",
                   {"diff", "GOOD", "GOOD"},
                   0,
                   {"Файлы совпадают: версии и все записи одинаковы."},
                   ""},
        ReportCase{
            "DifferentEntry",
            {"diff", "GOOD", "OTHER"},
            0,
            {"запись 2: отличаются 2 байта, первый по адресу 170 (0x00AA)", "Файлы различаются."},
            ""},
        ReportCase{
            "OneDifferentByte",
            {"diff", "GOOD", "ONEBYTE"},
            0,
            {"запись 2: отличается 1 байт, первый по адресу 170 (0x00AA)", "Файлы различаются."},
            ""},
        ReportCase{"MalformedFileInADiff",
                   {"diff", "GOOD", "SHORT"},
                   3,
                   {},
                   ": Файл настроек повреждён или не подходит к устройству.\n"}),
    [](const ::testing::TestParamInfo<ReportCase>& info) { return info.param.name; });

TEST_F(CliFileReports, DiffAsJsonNamesTheEntryAndTheFirstDifferingAddress) {
  QByteArray other = factory_;
  // Byte 700 lies in entry 6 (650 to 798), so the diff names entry 6, first address 700 and 1
  // differing byte.
  other[700] = static_cast<char>(other[700] ^ 1);
  CliProcess cli({"diff", Brev("a.brev", factory_), Brev("b.brev", other), "--json"});
  ASSERT_EQ(cli.WaitForExit(), 0) << cli.Err().toStdString();
  const std::vector<QJsonObject> lines = JsonLines(cli.Out());
  ASSERT_FALSE(lines.empty());
  const QJsonObject result = lines.back();
  // The default of true makes a missing "same" field fail the check as well.
  EXPECT_FALSE(result.value("same").toBool(true));
  const QJsonArray entries = result.value("entries").toArray();
  ASSERT_EQ(entries.size(), 1);
  EXPECT_EQ(entries[0].toObject().value("number").toInt(), 6);
  EXPECT_EQ(entries[0].toObject().value("kind").toString(), "data");
  EXPECT_EQ(entries[0].toObject().value("firstAddress").toInt(), 700);
  EXPECT_EQ(entries[0].toObject().value("differingBytes").toInt(), 1);
}

// The factory settings as a file, restored with --verify into a device whose own table lists its
// entries in falling order, or none.
TEST_F(CliAgainstSimulator, RestoreVerifyOfAnyDeviceTableEndsWithAStatusAndAWord) {
  struct Case {
    const char* what;
    std::vector<std::pair<uint16_t, uint16_t>> deviceEntries;  // (address, length)
    int status;
    QString said;
  };
  // A device table listed in falling order still verifies. An empty table makes the restore end
  // with status 1 and a message that nothing was written.
  const Case cases[] = {
      {"falling order",
       {{600, 40}, {300, 68}, {128, 36}},
       0,
       "Проверено: настройки в МК совпадают с файлом.\n"},
      {"no entry", {}, 1, "Настройки не записаны: в таблице настроек МК нет ни одной записи.\n"},
  };
  const QByteArray factory = FactorySettings(Path("factory"));
  WriteAll(Path("settings.brev"),
           Bytes(boot::BuildSettingsFile(
               0x8102, std::vector<uint8_t>(factory.begin() + 32, factory.begin() + 4096))));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QByteArray start = factory;
    // Stores a 16-bit value little-endian: 600 becomes 0x58 at `at` and 0x02 at `at` + 1.
    const auto put = [&start](int at, uint16_t value) {
      start[at] = static_cast<char>(value);
      start[at + 1] = static_cast<char>(value >> 8);
    };
    // The count goes at offset 32, and entry i's address and length go at 36 + 4i and 38 + 4i; the
    // first falling-order entry puts 600 at 36 and 40 at 38. Only bytes 32 and 33 of the count are
    // rewritten.
    put(32, static_cast<uint16_t>(c.deviceEntries.size()));
    for (size_t i = 0; i < c.deviceEntries.size(); ++i) {
      put(32 + 4 * static_cast<int>(i + 1), c.deviceEntries[i].first);
      put(34 + 4 * static_cast<int>(i + 1), c.deviceEntries[i].second);
    }
    WriteAll(Path("start.bin"), start);
    // Each case starts its own simulator from the edited memory and stops it at the end of the
    // case, so the next case starts fresh.
    StartSim({"--power-delay", "0", "--settings", Path("start.bin")});
    CliProcess cli({"--port", pty_, "restore", Path("settings.brev"), "--yes", "--verify"});
    EXPECT_EQ(cli.WaitForExit(), c.status) << cli.Err().toStdString();
    EXPECT_TRUE(cli.Err().contains(c.said)) << cli.Err().toStdString();
    ASSERT_EQ(StopSim(), 0);
  }
}

}  // namespace

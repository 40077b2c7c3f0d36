// pic32boot-cli station end to end against pic32boot-sim with devices that arrive and leave: a
// shift of devices in turn (good ones and one with a ProgramBlock fault), a device left plugged,
// the firmware's SHA-256, --power-cycle, Ctrl-C and SIGTERM during an upload, --port auto with the
// devices' serial numbers, two ports at once, --json, and wrong usage.

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <atomic>
#include <csignal>
#include <map>
#include <thread>

#include "arriving_sim.h"
#include "cli_in_process.h"
#include "service_record.h"
#include "sim_fixture.h"

namespace {

constexpr int kProgramBlockCommand = 20;

// The commands the host sent to each device in the frame log of a simulator with --arrivals,
// device by device.
std::vector<std::vector<int>> SentPerArrival(const QString& log) {
  std::vector<std::vector<int>> arrivals;
  for (const QByteArray& line : ReadAll(log).split('\n')) {
    const QList<QByteArray> parts = line.split(' ');
    if (parts.size() > 2 && parts[1] == "EVT" && parts[2] == "arrival") arrivals.emplace_back();
    if (!arrivals.empty() && parts.size() > 6 && parts[1] == "H>D" && parts[3] == "FC") {
      arrivals.back().push_back(parts[6].toInt(nullptr, 16));
    }
  }
  return arrivals;
}

int Count(const std::vector<int>& sent, int command) {
  return static_cast<int>(std::count(sent.begin(), sent.end(), command));
}

QString Sha256Of(const QString& path) {
  return QString::fromLatin1(
      QCryptographicHash::hash(ReadAll(path), QCryptographicHash::Sha256).toHex());
}

// The lines of a text that start with `prefix`.
QStringList LinesStartingWith(const QString& text, const QString& prefix) {
  QStringList lines;
  for (const QString& line : text.split('\n')) {
    if (line.startsWith(prefix)) lines << line;
  }
  return lines;
}

QStringList Verdicts(const QString& out) {
  QStringList lines;
  for (const QString& line : out.split('\n')) {
    if (line.startsWith("ГОДЕН") || line.startsWith("БРАК")) lines << line;
  }
  return lines;
}

// Waits until `done` holds, reading what `cli` writes meanwhile: the output of a program started
// with QProcess is read only while the test waits on it, and a program whose pipes are full stops.
bool WaitWhileReading(CliProcess& cli, const std::function<bool()>& done, int ms = 60000) {
  return WaitUntil(
      [&cli, &done] {
        // A text that never comes: reads the output for up to 20 ms.
        cli.WaitForError(QStringLiteral("\u0001"), 20);
        return done();
      },
      ms);
}

class CliStation : public CliAgainstSimulator {
 protected:
  // The simulator with devices that arrive in turn on the symlink LINK, its frame log and dumps in
  // the test's folder.
  void StartArrivals(const QStringList& extra) {
    sim_ = std::make_unique<ArrivingSim>(
        QStringList{"--link", Link(), "--log", Path("frames.log"), "--dump", Path("dump")} + extra);
    ASSERT_FALSE(sim_->FirstPty().empty());
  }
  QString Link() const { return Path("ttyFIXTURE"); }
  QString Record() const { return Path("record.jsonl"); }
  std::vector<QJsonObject> RecordLines() const {
    const std::optional<platform::RecordContents> record =
        platform::ReadRecord(Record().toStdString());
    return record ? record->lines : std::vector<QJsonObject>();
  }
  // Waits until the record holds `lines` lines.
  bool WaitForRecordLines(CliProcess& cli, size_t lines) {
    return WaitWhileReading(cli, [this, lines] { return RecordLines().size() >= lines; });
  }
  // Unplugs each of `devices` devices (SIGUSR1) once its record line is written; the simulator
  // then brings the next one.
  bool UnplugEachWhenRecorded(CliProcess& cli, size_t devices) {
    for (size_t i = 1; i <= devices; ++i) {
      if (!WaitForRecordLines(cli, i)) return false;
      sim_->Signal(SIGUSR1);
    }
    return true;
  }
  // The blocks a device's dump holds.
  QStringList BlocksOf(int arrival) const {
    return QDir(Path("dump/" + QString::number(arrival)))
        .entryList({"block_*.bin"}, QDir::Files, QDir::Name);
  }

  std::unique_ptr<ArrivingSim> sim_;
};

// A shift: devices arrive one after the other on one port, each is served, shown and recorded.
struct ShiftCase {
  const char* name;
  QStringList simExtra;
  // "DIR" stands for the backups' folder, "SHA" for the firmware's SHA-256 in capitals.
  QStringList stationExtra;
  QStringList verdicts;    // the first word of each device's line, in order
  const char* failReason;  // what a БРАК line says first
  const char* failState;
  int status;
  const char* totals;  // the last line, up to the median
  bool sumsFile;       // a firmware.rom.sha256 beside the firmware
};

class CliStationShift : public CliStation, public ::testing::WithParamInterface<ShiftCase> {};

TEST_P(CliStationShift, ServesEveryDeviceInTurnAndSumsUp) {
  const ShiftCase& c = GetParam();
  StartArrivals(QStringList{"--arrivals", QString::number(c.verdicts.size()), "--away", "200",
                            "--power-delay", "50"} +
                c.simExtra);
  const QString rom = MakeRom("firmware.rom", 2);
  if (c.sumsFile) {
    WriteAll(rom + ".sha256", (Sha256Of(rom) + "  firmware.rom\n").toUtf8());
  }
  QStringList args{"--port", Link(), "--record", Record(), "station", rom};
  for (const QString& a : c.stationExtra) {
    args << (a == "DIR" ? Path("backups") : a == "SHA" ? Sha256Of(rom).toUpper() : a);
  }
  CliProcess cli(args);
  ASSERT_TRUE(UnplugEachWhenRecorded(cli, c.verdicts.size())) << cli.Err().toStdString();
  cli.Signal(SIGTERM);
  ASSERT_EQ(cli.WaitForExit(), c.status) << cli.Err().toStdString();
  ASSERT_EQ(sim_->Stop(), 0);

  const QString out = cli.Out();
  const QStringList verdicts = Verdicts(out);
  ASSERT_EQ(verdicts.size(), c.verdicts.size()) << out.toStdString();
  const std::vector<QJsonObject> record = RecordLines();
  ASSERT_EQ(record.size(), static_cast<size_t>(c.verdicts.size()));
  const QByteArray image = ReadAll(rom);
  for (int i = 0; i < c.verdicts.size(); ++i) {
    SCOPED_TRACE(i);
    const bool pass = c.verdicts[i] == "ГОДЕН";
    // "ГОДЕН  PORT  —  1.2 с": the pseudo-terminal has no USB serial number.
    EXPECT_TRUE(QRegularExpression("^" + c.verdicts[i] + " +" + QRegularExpression::escape(Link()) +
                                   "  —  [0-9]+\\.[0-9] с")
                    .match(verdicts[i])
                    .hasMatch())
        << verdicts[i].toStdString();
    if (!pass) {
      EXPECT_TRUE(verdicts[i].endsWith(QString("  ") + c.failReason + " " + c.failState))
          << verdicts[i].toStdString();
    }
    const QJsonObject& line = record[static_cast<size_t>(i)];
    EXPECT_EQ(line.value("command").toString(), "station");
    EXPECT_EQ(line.value("outcome").toString(), pass ? "done" : "failed");
    EXPECT_EQ(line.value("portPath").toString(), Link());
    EXPECT_EQ(line.value("firmwareSha256").toString(), Sha256Of(rom));
    // A good device holds the whole image; a device that failed was told so.
    const QStringList blocks = BlocksOf(i + 1);
    if (pass) {
      ASSERT_EQ(blocks.size(), 2);
      EXPECT_EQ(ReadAll(Path("dump/" + QString::number(i + 1) + "/" + blocks[1])),
                image.mid(4096, 4096));
    }
  }
  const QStringList last = out.split('\n', Qt::SkipEmptyParts);
  ASSERT_FALSE(last.isEmpty());
  EXPECT_TRUE(last.last().startsWith(c.totals)) << out.toStdString();
  EXPECT_TRUE(last.last().contains(QRegularExpression(", медиана [0-9]+\\.[0-9] с$")))
      << last.last().toStdString();
  // The running totals follow every device on standard error.
  EXPECT_EQ(LinesStartingWith(cli.Err(), "МК ").size(), c.verdicts.size())
      << cli.Err().toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliStationShift,
    ::testing::Values(ShiftCase{"UploadsThreeGoodDevices",
                                {},
                                {"--job", "upload"},
                                {"ГОДЕН", "ГОДЕН", "ГОДЕН"},
                                "",
                                "",
                                0,
                                "Итого: МК 3, годных 3, брак 0, выход 100.0 %",
                                false},
                      ShiftCase{"UploadGoesOnAfterAProgramBlockFault",
                                {"--fault", "program-result=01,00", "--fault-arrivals", "2"},
                                {"--job", "upload"},
                                {"ГОДЕН", "БРАК", "ГОДЕН"},
                                "Низкое питание устройства(1).",
                                "Состояние МК: прошивка неполная — загрузите прошивку снова.",
                                1,
                                "Итого: МК 3, годных 2, брак 1, выход 66.7 %",
                                false},
                      ShiftCase{"UploadsWithTheFirmwareProvenByItsSumsFileAndTheOption",
                                {},
                                {"--job", "upload", "--expect-sha256", "SHA"},
                                {"ГОДЕН", "ГОДЕН"},
                                "",
                                "",
                                0,
                                "Итого: МК 2, годных 2, брак 0, выход 100.0 %",
                                true},
                      ShiftCase{"ServiceVisitsEachDevice",
                                {},
                                {"--dir", "DIR"},
                                {"ГОДЕН", "ГОДЕН"},
                                "",
                                "",
                                0,
                                "Итого: МК 2, годных 2, брак 0, выход 100.0 %",
                                false},
                      ShiftCase{"ServiceGoesOnAfterAProgramBlockFault",
                                {"--fault", "program-result=01,00", "--fault-arrivals", "1"},
                                {"--dir", "DIR"},
                                {"БРАК", "ГОДЕН"},
                                "Низкое питание устройства(1).",
                                "Состояние МК: прошивка неполная — загрузите прошивку снова.",
                                1,
                                "Итого: МК 2, годных 1, брак 1, выход 50.0 %",
                                false}),
    [](const ::testing::TestParamInfo<ShiftCase>& info) { return info.param.name; });

TEST_F(CliStation, ADeviceLeftPluggedIsNotDoneTwice) {
  // No --leave-idle: the first device stays until SIGUSR1 unplugs it.
  StartArrivals({"--arrivals", "2", "--away", "200", "--power-delay", "50"});
  const QString rom = MakeRom("firmware.rom", 1);
  CliProcess cli({"--port", Link(), "--record", Record(), "station", rom, "--job", "upload"});
  ASSERT_TRUE(cli.WaitForError(
      Link() + ": МК ещё подключён: следующий МК на этом порту будет взят, когда этот отключат.\n",
      30000))
      << cli.Err().toStdString();
  EXPECT_EQ(Verdicts(cli.Out()).size(), 1);
  EXPECT_EQ(RecordLines().size(), 1u);

  sim_->Signal(SIGUSR1);
  ASSERT_TRUE(WaitWhileReading(cli, [&cli] { return cli.Err().count("МК ещё подключён") == 2; }))
      << cli.Err().toStdString();
  cli.Signal(SIGTERM);
  ASSERT_EQ(cli.WaitForExit(), 0) << cli.Err().toStdString();
  ASSERT_EQ(sim_->Stop(), 0);
  EXPECT_EQ(Verdicts(cli.Out()).size(), 2) << cli.Out().toStdString();
  EXPECT_EQ(RecordLines().size(), 2u);
  // Said once for each device, which stayed; the second left only after the station had ended.
  EXPECT_EQ(cli.Err().count("МК ещё подключён"), 2);
  EXPECT_EQ(cli.Err().count(Link() + ": МК отключён.\n"), 1) << cli.Err().toStdString();
  const std::vector<std::vector<int>> sent = SentPerArrival(Path("frames.log"));
  ASSERT_EQ(sent.size(), 2u);
  for (const std::vector<int>& device : sent) {
    EXPECT_EQ(Count(device, kProgramBlockCommand), 1);
    EXPECT_EQ(Count(device, kFinishLoading), 1);
  }
}

// The firmware is not the one expected: the station does not start, and nothing is sent.
struct RefusedCase {
  const char* name;
  QStringList extra;  // "WRONG" stands for a SHA-256 that is not the file's, "RIGHT" for its own
  const char* sums;  // the firmware.rom.sha256 beside it ("RIGHT" and "WRONG" as above); null: none
  const char* error;  // what standard error says ("ROM" for the firmware's path)
};

class CliStationRefused : public CliStation, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(CliStationRefused, EndsWithStatus3BeforeAnythingIsSent) {
  const RefusedCase& c = GetParam();
  StartArrivals({"--arrivals", "1", "--power-delay", "0"});
  const QString rom = MakeRom("firmware.rom", 1);
  const QString wrong = QString(64, 'a');
  const auto fill = [&](QString text) {
    return text.replace("RIGHT", Sha256Of(rom)).replace("WRONG", wrong).replace("ROM", rom);
  };
  if (c.sums) WriteAll(rom + ".sha256", fill(c.sums).toUtf8());
  QStringList args{"--port", Link(), "--record", Record(), "station", rom};
  for (const QString& a : c.extra) args << fill(a);

  CliProcess cli(args);
  EXPECT_EQ(cli.WaitForExit(), 3) << cli.Err().toStdString();
  EXPECT_TRUE(cli.Err().contains(fill(c.error))) << cli.Err().toStdString();
  ASSERT_EQ(sim_->Stop(), 0);
  EXPECT_TRUE(Sent().empty());
  EXPECT_TRUE(RecordLines().empty());
  EXPECT_TRUE(Verdicts(cli.Out()).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliStationRefused,
    ::testing::Values(
        RefusedCase{"WrongOption",
                    {"--expect-sha256", "WRONG"},
                    nullptr,
                    "SHA-256 файла прошивки ROM — RIGHT, а ожидается WRONG (--expect-sha256). "
                    "Станция остановлена: в МК ничего не отправлено.\n"},
        RefusedCase{"WrongSumsFile",
                    {},
                    "WRONG *firmware.rom\n",
                    "SHA-256 файла прошивки ROM — RIGHT, а ожидается WRONG (ROM.sha256). "
                    "Станция остановлена: в МК ничего не отправлено.\n"},
        RefusedCase{"SumsFileForAnotherFile",
                    {},
                    "RIGHT  other.rom\nWRONG  third.rom\n",
                    "В файле ROM.sha256 нет строки с SHA-256 для файла firmware.rom.\n"},
        RefusedCase{"OptionAndSumsFileDisagree",
                    {"--expect-sha256", "WRONG"},
                    "RIGHT  firmware.rom\n",
                    "--expect-sha256 и файл ROM.sha256 называют разные SHA-256: WRONG и RIGHT.\n"}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return info.param.name; });

TEST_F(CliStation, FirmwareChangedDuringTheShiftStopsEveryPortBeforeItsNextDevice) {
  StartArrivals({"--arrivals", "2", "--away", "200", "--power-delay", "0"});
  // On a second port, a device whose bootloader would answer only after 10 minutes.
  ArrivingSim waiting({"--arrivals", "1", "--power-delay", "600000", "--link", Path("ttyWAITING"),
                       "--log", Path("waiting.log")});
  const QString rom = MakeRom("firmware.rom", 1);
  WriteAll(rom + ".sha256", (Sha256Of(rom) + "  firmware.rom\n").toUtf8());
  CliProcess cli({"--port", Link(), "--port", Path("ttyWAITING"), "--record", Record(), "station",
                  rom, "--job", "upload"});
  ASSERT_TRUE(WaitWhileReading(cli, [&cli, this] {
    return cli.Err().contains(Link() + ": МК ещё подключён") &&
           cli.Err().contains(Path("ttyWAITING") + ": Переподключите питание МК");
  })) << cli.Err().toStdString();

  // Another build put in its place while the first device is still plugged in.
  MakeRom("firmware.rom", 1, {"--seed", "9"});
  sim_->Signal(SIGUSR1);
  EXPECT_EQ(cli.WaitForExit(), 3) << cli.Err().toStdString();
  EXPECT_TRUE(cli.Err().contains(Link() + ": SHA-256 файла прошивки " + rom + " — " +
                                 Sha256Of(rom) + ", а ожидается " +
                                 ReadAll(rom + ".sha256").left(64) + " (" + rom +
                                 ".sha256). Станция остановлена: в МК ничего не отправлено.\n"))
      << cli.Err().toStdString();
  ASSERT_TRUE(sim_->WaitForArrivals(2));
  ASSERT_EQ(sim_->Stop(), 0);
  ASSERT_EQ(waiting.Stop(), 0);
  // The next device on the first port got nothing; the one that waited on the second got no more
  // than the requests of the wait.
  const std::vector<std::vector<int>> sent = SentPerArrival(Path("frames.log"));
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(Count(sent[0], kProgramBlockCommand), 1);
  EXPECT_TRUE(sent[1].empty());
  const std::vector<std::vector<int>> waited = SentPerArrival(Path("waiting.log"));
  ASSERT_EQ(waited.size(), 1u);
  EXPECT_FALSE(waited[0].empty());
  EXPECT_EQ(Count(waited[0], kIdentify), static_cast<int>(waited[0].size()));

  const std::vector<QJsonObject> record = RecordLines();
  ASSERT_EQ(record.size(), 2u);
  EXPECT_EQ(record[0].value("outcome").toString(), "done");
  EXPECT_EQ(record[1].value("outcome").toString(), "interrupted");
  EXPECT_EQ(record[1].value("portPath").toString(), Path("ttyWAITING"));
  const QStringList verdicts = Verdicts(cli.Out());
  ASSERT_EQ(verdicts.size(), 2) << cli.Out().toStdString();
  EXPECT_TRUE(verdicts[1].startsWith("БРАК   " + Path("ttyWAITING") + "  —  "));
  EXPECT_TRUE(
      verdicts[1].endsWith("  Прервано до начала записи: в МК ничего не записано. "
                           "Состояние МК: прошивка и настройки не изменены."))
      << verdicts[1].toStdString();
  EXPECT_TRUE(cli.Out().contains("\nИтого: МК 2, годных 1, брак 1, выход 50.0 %, медиана "))
      << cli.Out().toStdString();
}

TEST_F(CliStation, WaitFailsADeviceWhoseBootloaderDoesNotAnswerAndTheStationGoesOn) {
  // Devices whose bootloader would answer only after 10 minutes.
  StartArrivals({"--arrivals", "2", "--away", "200", "--power-delay", "600000"});
  const QString rom = MakeRom("firmware.rom", 1);
  CliProcess cli(
      {"--port", Link(), "--wait", "0.5", "--record", Record(), "station", rom, "--job", "upload"});
  ASSERT_TRUE(UnplugEachWhenRecorded(cli, 2)) << cli.Err().toStdString();
  cli.Signal(SIGTERM);
  EXPECT_EQ(cli.WaitForExit(), 1) << cli.Err().toStdString();
  ASSERT_EQ(sim_->Stop(), 0);
  const QStringList verdicts = Verdicts(cli.Out());
  ASSERT_EQ(verdicts.size(), 2) << cli.Out().toStdString();
  for (const QString& verdict : verdicts) {
    EXPECT_TRUE(verdict.endsWith(
        "  Устройство не ответило за 0.5 с (--wait). Проверьте соединение и питание и повторите. "
        "Состояние МК: прошивка и настройки не изменены."))
        << verdict.toStdString();
  }
  EXPECT_TRUE(cli.Out().contains("\nИтого: МК 2, годных 0, брак 2, выход 0.0 %, медиана "));
}

// --power-cycle runs where a person would reconnect the power: the device's bootloader answers
// only after a power-up, which the first Identify of each wait starts here; 1000 ms are longer
// than that Identify's three attempts, so that it fails and the command runs.
struct PowerCycleCase {
  const char* name;
  const char* command;  // "PORTS" stands for a file the command may write
  QStringList verdicts;
  const char* failure;  // what each БРАК line says
  int status;
};

class CliStationPowerCycle : public CliStation,
                             public ::testing::WithParamInterface<PowerCycleCase> {};

TEST_P(CliStationPowerCycle, RunsTheCommandWithThePortAndFailsTheDeviceWhenItFails) {
  const PowerCycleCase& c = GetParam();
  StartArrivals({"--arrivals", "2", "--away", "200", "--power-delay", "1000"});
  const QString rom = MakeRom("firmware.rom", 1);
  const QString command = QString(c.command).replace("PORTS", Path("ports.txt"));
  CliProcess cli({"--port", Link(), "--record", Record(), "station", rom, "--job", "upload",
                  "--power-cycle", command});
  ASSERT_TRUE(UnplugEachWhenRecorded(cli, 2)) << cli.Err().toStdString();
  cli.Signal(SIGTERM);
  EXPECT_EQ(cli.WaitForExit(), c.status) << cli.Err().toStdString();
  ASSERT_EQ(sim_->Stop(), 0);

  EXPECT_EQ(cli.Err().count(Link() + ": Переключаю питание МК: " + command + "\n"), 2)
      << cli.Err().toStdString();
  const QStringList verdicts = Verdicts(cli.Out());
  ASSERT_EQ(verdicts.size(), c.verdicts.size()) << cli.Out().toStdString();
  for (int i = 0; i < verdicts.size(); ++i) {
    EXPECT_TRUE(verdicts[i].startsWith(c.verdicts[i])) << verdicts[i].toStdString();
    if (c.verdicts[i] == "БРАК") {
      EXPECT_TRUE(verdicts[i].endsWith(QString("  ") + c.failure +
                                       " Состояние МК: прошивка и настройки не изменены."))
          << verdicts[i].toStdString();
    }
  }
  const std::vector<std::vector<int>> sent = SentPerArrival(Path("frames.log"));
  ASSERT_EQ(sent.size(), 2u);
  for (size_t i = 0; i < sent.size(); ++i) {
    EXPECT_EQ(Count(sent[i], kProgramBlockCommand), c.verdicts[static_cast<int>(i)] == "ГОДЕН");
  }
  if (c.status == 0) {
    EXPECT_EQ(ReadAll(Path("ports.txt")), (Link() + "\n" + Link() + "\n").toUtf8());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliStationPowerCycle,
    ::testing::Values(
        PowerCycleCase{
            "CommandThatSucceeds", "echo \"$PIC32BOOT_PORT\" >> PORTS", {"ГОДЕН", "ГОДЕН"}, "", 0},
        PowerCycleCase{"CommandThatFails",
                       "echo switching; echo relay 2 not found >&2; exit 4",
                       {"БРАК", "БРАК"},
                       "Команда переключения питания не выполнена (код 4): relay 2 "
                       "not found",
                       1}),
    [](const ::testing::TestParamInfo<PowerCycleCase>& info) { return info.param.name; });

// Ctrl-C or SIGTERM while a device's blocks are written: the block being written is finished, the
// device is recorded as interrupted, and the totals are printed.
class CliStationInterrupted : public CliStation, public ::testing::WithParamInterface<int> {};

TEST_P(CliStationInterrupted, FinishesTheBlockRecordsTheDeviceAndPrintsTheTotals) {
  // Each block takes 300 ms to program: the signal comes while block 0 is programmed.
  StartArrivals({"--arrivals", "1", "--power-delay", "0", "--write-delay", "300"});
  const QString rom = MakeRom("firmware.rom", 8);
  CliProcess cli({"--port", Link(), "--record", Record(), "station", rom, "--job", "upload"});
  ASSERT_TRUE(WaitWhileReading(cli, [this] { return Count(Sent(), kProgramBlockCommand) > 0; }));

  cli.Signal(GetParam());
  EXPECT_EQ(cli.WaitForExit(), 130) << cli.Err().toStdString();
  ASSERT_EQ(sim_->Stop(), 0);
  const int programmed = Count(Sent(), kProgramBlockCommand);
  EXPECT_GE(programmed, 1);
  EXPECT_LT(programmed, 8);
  // Every block begun was finished.
  const QStringList blocks = BlocksOf(1);
  ASSERT_EQ(blocks.size(), programmed);
  EXPECT_EQ(ReadAll(Path("dump/1/") + blocks.last()),
            ReadAll(rom).mid(4096 * (programmed - 1), 4096));

  const QStringList verdicts = Verdicts(cli.Out());
  ASSERT_EQ(verdicts.size(), 1) << cli.Out().toStdString();
  EXPECT_TRUE(verdicts[0].endsWith(
      "  Прервано во время загрузки: прошивка в МК неполная. Загрузите прошивку снова. Состояние "
      "МК: прошивка неполная — загрузите прошивку снова."))
      << verdicts[0].toStdString();
  EXPECT_TRUE(cli.Out().contains("\nИтого: МК 1, годных 0, брак 1, выход 0.0 %, медиана "))
      << cli.Out().toStdString();
  const std::vector<QJsonObject> record = RecordLines();
  ASSERT_EQ(record.size(), 1u);
  EXPECT_EQ(record[0].value("outcome").toString(), "interrupted");
  EXPECT_EQ(record[0].value("status").toInt(), 130);
}

INSTANTIATE_TEST_SUITE_P(Signals, CliStationInterrupted, ::testing::Values(SIGINT, SIGTERM),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return info.param == SIGINT ? "CtrlC" : "Sigterm";
                         });

TEST_F(CliStation, CtrlCWhileWaitingForADeviceEndsAtOnceWithTheTotals) {
  const QString rom = MakeRom("firmware.rom", 1);
  CliProcess cli({"--port", Link(), "--record", Record(), "station", rom});
  ASSERT_TRUE(cli.WaitForError(Link() + ": Ожидаю подключения МК.\n")) << cli.Err().toStdString();
  cli.Signal(SIGINT);
  EXPECT_EQ(cli.WaitForExit(10000), 0) << cli.Err().toStdString();
  EXPECT_EQ(cli.Out(), "Итого: МК 0, годных 0, брак 0, выход —, медиана —\n");
  EXPECT_TRUE(RecordLines().empty());
}

// For the station run in this process: runs `script` on a thread of its own while the station
// runs (the script is told when the station has ended by itself), then raises SIGTERM in the
// process, as a shift's end would, unless the station has ended.
class Terminator {
 public:
  using Script = std::function<void(const std::function<bool()>& ended)>;
  explicit Terminator(Script script)
      : thread_([this, script = std::move(script)] {
          script([this] { return finished_.load(); });
          if (!finished_) ::kill(::getpid(), SIGTERM);
        }) {}
  ~Terminator() {
    finished_ = true;
    thread_.join();
  }
  Terminator(const Terminator&) = delete;
  Terminator& operator=(const Terminator&) = delete;

  void Finished() { finished_ = true; }

 private:
  std::atomic<bool> finished_{false};
  std::thread thread_;
};

TEST_F(CliStation, AutoTakesEachDeviceAsItAppearsWithItsSerialNumber) {
  sim_ = std::make_unique<ArrivingSim>(QStringList{
      "--arrivals", "3", "--away", "200", "--power-delay", "50", "--serial-prefix", "LINE7-"});
  const QString rom = MakeRom("firmware.rom", 1);
  // Each device is unplugged once it is recorded.
  Terminator terminator([this](const std::function<bool()>& ended) {
    for (size_t i = 1; i <= 3; ++i) {
      WaitUntil([&] { return ended() || RecordLines().size() >= i; }, 60000);
      if (ended()) return;
      sim_->Signal(SIGUSR1);
    }
  });
  const CliRun run =
      RunCli({"--port", "auto", "--record", Record(), "station", rom, "--job", "upload"}, *sim_);
  terminator.Finished();
  ASSERT_EQ(run.status, 0) << run.err;
  ASSERT_EQ(sim_->Stop(), 0);
  const QString out = QString::fromStdString(run.out);
  const QStringList verdicts = Verdicts(out);
  ASSERT_EQ(verdicts.size(), 3) << run.out;
  const std::vector<QJsonObject> record = RecordLines();
  ASSERT_EQ(record.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    const QString serial = "LINE7-000" + QString::number(i + 1);
    EXPECT_TRUE(verdicts[i].contains(
        QRegularExpression("^ГОДЕН  /dev/pts/[0-9]+  " + serial + "  [0-9]+\\.[0-9] с$")))
        << verdicts[i].toStdString();
    EXPECT_EQ(record[static_cast<size_t>(i)].value("usbSerial").toString(), serial);
  }
  EXPECT_TRUE(out.contains("\nИтого: МК 3, годных 3, брак 0, выход 100.0 %, медиана ")) << run.out;
}

TEST_F(CliStation, TwoPortsServeTheirDevicesEachInItsOwnLoop) {
  StartArrivals({"--arrivals", "2", "--away", "200", "--power-delay", "0"});
  ArrivingSim second({"--arrivals", "2", "--away", "200", "--power-delay", "0", "--link",
                      Path("ttySECOND"), "--dump", Path("dump2")});
  const QString rom = MakeRom("firmware.rom", 1);
  CliProcess cli({"--port", Link(), "--port", Path("ttySECOND"), "--record", Record(), "station",
                  rom, "--job", "upload"});
  // Each device is unplugged once its port's record line is written.
  const std::vector<std::pair<QString, ArrivingSim*>> ports{{Link(), sim_.get()},
                                                            {Path("ttySECOND"), &second}};
  std::map<QString, int> unplugged;
  ASSERT_TRUE(WaitWhileReading(cli, [&] {
    for (const auto& [port, sim] : ports) {
      int recorded = 0;
      for (const QJsonObject& line : RecordLines()) recorded += line.value("portPath") == port;
      for (; unplugged[port] < recorded; ++unplugged[port]) sim->Signal(SIGUSR1);
    }
    return unplugged[Link()] == 2 && unplugged[Path("ttySECOND")] == 2;
  })) << cli.Err().toStdString();
  cli.Signal(SIGTERM);
  ASSERT_EQ(cli.WaitForExit(), 0) << cli.Err().toStdString();
  ASSERT_EQ(sim_->Stop(), 0);
  ASSERT_EQ(second.Stop(), 0);
  const QStringList verdicts = Verdicts(cli.Out());
  EXPECT_EQ(
      verdicts.filter(QRegularExpression("^ГОДЕН  " + QRegularExpression::escape(Link()) + "  "))
          .size(),
      2)
      << cli.Out().toStdString();
  EXPECT_EQ(verdicts
                .filter(QRegularExpression("^ГОДЕН  " +
                                           QRegularExpression::escape(Path("ttySECOND")) + "  "))
                .size(),
            2)
      << cli.Out().toStdString();
  for (const QString& dump : {Path("dump/2"), Path("dump2/2")}) {
    EXPECT_EQ(ReadAll(dump + "/block_9D000000.bin"), ReadAll(rom).left(4096)) << dump.toStdString();
  }
  EXPECT_TRUE(cli.Out().contains("Итого: МК 4, годных 4, брак 0, выход 100.0 %"));
}

TEST_F(CliStation, JsonGivesEachDevicesResultTheTotalsAndASummary) {
  StartArrivals({"--arrivals", "1", "--power-delay", "0"});
  const QString rom = MakeRom("firmware.rom", 1);
  CliProcess cli(
      {"--port", Link(), "--record", Record(), "--json", "station", rom, "--job", "upload"});
  ASSERT_TRUE(WaitForRecordLines(cli, 1)) << cli.Err().toStdString();
  cli.Signal(SIGTERM);
  ASSERT_EQ(cli.WaitForExit(), 0) << cli.Err().toStdString();
  ASSERT_EQ(sim_->Stop(), 0);

  std::vector<QJsonObject> lines;
  for (const QString& text : cli.Out().split('\n', Qt::SkipEmptyParts)) {
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    ASSERT_TRUE(document.isObject()) << text.toStdString();
    lines.push_back(document.object());
  }
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines.front().value("event").toString(), "station");
  EXPECT_EQ(lines.front().value("sha256").toString(), Sha256Of(rom));
  EXPECT_EQ(lines.front().value("job").toString(), "upload");
  const auto result = std::find_if(lines.begin(), lines.end(), [](const QJsonObject& o) {
    return o.value("event").toString() == "result";
  });
  ASSERT_NE(result, lines.end());
  EXPECT_EQ(result->value("verdict").toString(), "pass");
  EXPECT_EQ(result->value("port").toString(), Link());
  EXPECT_EQ(result->value("blocksWritten").toInt(), 1);
  const QJsonObject& totals = lines[lines.size() - 2];
  EXPECT_EQ(totals.value("event").toString(), "totals");
  EXPECT_EQ(totals.value("passed").toInt(), 1);
  const QJsonObject& summary = lines.back();
  EXPECT_EQ(summary.value("event").toString(), "summary");
  EXPECT_EQ(summary.value("status").toInt(-1), 0);
  EXPECT_EQ(summary.value("yieldPercent").toDouble(), 100.0);
  // The verdict and the totals go to standard error: standard output holds JSON alone.
  EXPECT_TRUE(cli.Err().contains(QRegularExpression(
      "\nГОДЕН  " + QRegularExpression::escape(Link()) + "  —  [0-9]+\\.[0-9] с\n")))
      << cli.Err().toStdString();
  EXPECT_TRUE(cli.Err().contains("\nИтого: МК 1, годных 1, брак 0, выход 100.0 %, медиана "));
}

TEST_F(CliStation, InspectPrintsTheFirmwaresSha256) {
  const QString rom = MakeRom("firmware.rom", 2);
  CliProcess text({"inspect", rom});
  ASSERT_EQ(text.WaitForExit(), 0) << text.Err().toStdString();
  EXPECT_TRUE(text.Out().contains("\nSHA-256: " + Sha256Of(rom) + "\n"))
      << text.Out().toStdString();
  CliProcess json({"inspect", rom, "--json"});
  ASSERT_EQ(json.WaitForExit(), 0) << json.Err().toStdString();
  EXPECT_TRUE(json.Out().contains("\"sha256\":\"" + Sha256Of(rom) + "\""))
      << json.Out().toStdString();
}

struct StationUsageCase {
  QStringList args;  // "ROM" stands for a firmware file
  const char* error;
};

class CliStationUsage : public CliStation,
                        public ::testing::WithParamInterface<StationUsageCase> {};

TEST_P(CliStationUsage, IsRefusedWithStatus2) {
  const QString rom = MakeRom("firmware.rom", 1);
  CliProcess cli(QStringList(GetParam().args).replaceInStrings("ROM", rom));
  EXPECT_EQ(cli.WaitForExit(), 2) << cli.Err().toStdString();
  EXPECT_TRUE(cli.Err().contains(GetParam().error)) << cli.Err().toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliStationUsage,
    ::testing::Values(
        StationUsageCase{{"--port", "/tmp/x", "station"}, "FIRMWARE is required"},
        StationUsageCase{{"station", "ROM"}, "--port PORT is required"},
        StationUsageCase{{"--port", "/tmp/x", "station", "ROM", "--job", "erase"}, "--job"},
        StationUsageCase{{"--port", "/tmp/x", "station", "ROM", "--expect-sha256", "12ab"},
                         "HEX must be 64 hexadecimal digits, not 12ab"},
        StationUsageCase{{"--port", "/tmp/x", "station", "ROM", "--power-cycle", " "},
                         "--power-cycle needs a command"},
        StationUsageCase{{"--port", "auto", "--port", "/tmp/x", "station", "ROM"},
                         "--port auto finds one device"},
        StationUsageCase{{"--port", "/tmp/x", "--port", "/tmp/x", "station", "ROM"},
                         "is given twice"},
        // A port that can never serve a device is refused at the start, not waited on for ever
        // nor failed as a device at every pass.
        StationUsageCase{{"--port", "/dev/null", "station", "ROM"},
                         "/dev/null — не последовательный порт ("},
        StationUsageCase{{"--port", "ROM", "station", "ROM"}, " — не последовательный порт ("}));

}  // namespace

// Several stations on one computer: four uploads to four simulators at once, as four processes and
// as one gang run, every image correct; a gang's exit status and summary; on a terminal, why a port
// failed.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include "sim_fixture.h"
#include "temp_dir.h"
#include "terminal_run.h"

namespace {

constexpr int kStations = 4;

// Four simulated devices, each with its own dump folder, and one .rom for all.
class Stations : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i = 0; i < kStations; ++i) {
      sims_.push_back(std::make_unique<SimProcess>(
          QStringList{"--power-delay", "0", "--dump", Dump(i)} + Extra(i)));
      ports_ << QString::fromStdString(sims_.back()->PtyPath());
      ASSERT_FALSE(ports_.last().isEmpty());
    }
    rom_ = dir_.QtFile("firmware.rom");
    ASSERT_EQ(
        QProcess::execute(PIC32BOOT_SIM_PATH, {"--make-rom", rom_, "--blocks", "2", "--seed", "5"}),
        0);
  }
  virtual QStringList Extra(int) const { return {}; }
  QString Dump(int i) const { return dir_.QtFile("dump" + QString::number(i)); }

  // Stops every simulator and checks that each holds the whole image.
  void ExpectEveryImageWritten() {
    const QByteArray image = ReadAll(rom_);
    for (int i = 0; i < kStations; ++i) {
      SCOPED_TRACE(i);
      ASSERT_EQ(sims_[i]->Stop(), 0);
      EXPECT_EQ(ReadAll(Dump(i) + "/block_9D000000.bin"), image.left(4096));
      EXPECT_EQ(ReadAll(Dump(i) + "/block_9D001000.bin"), image.mid(4096, 4096));
    }
  }

  TempDir dir_;
  std::vector<std::unique_ptr<SimProcess>> sims_;
  QStringList ports_;
  QString rom_;
};

TEST_F(Stations, FourProcessesOnFourPortsRunAtOnceWithoutDisturbingEachOther) {
  std::vector<std::unique_ptr<CliProcess>> clis;
  for (const QString& port : ports_) {
    clis.push_back(std::make_unique<CliProcess>(QStringList{"--port", port, "upload", rom_}));
  }
  for (const std::unique_ptr<CliProcess>& cli : clis) {
    EXPECT_EQ(cli->WaitForExit(), 0) << cli->Err().toStdString();
  }
  ExpectEveryImageWritten();
}

TEST_F(Stations, OneGangRunUploadsToEveryPortAndSumsUp) {
  QStringList args;
  for (const QString& port : ports_) args << "--port" << port;
  CliProcess cli(args + QStringList{"upload", rom_});
  ASSERT_EQ(cli.WaitForExit(), 0) << cli.Err().toStdString();
  // One line per port for each step, and a summary table on standard output.
  for (const QString& port : ports_) {
    EXPECT_TRUE(cli.Err().contains(port + ": Загрузка окончена. Производится сброс настроек."))
        << cli.Err().toStdString();
    EXPECT_TRUE(cli.Out().contains(QRegularExpression("\n" + QRegularExpression::escape(port) +
                                                      " +0 выполнено +\\d+\\.\\d с\n")))
        << cli.Out().toStdString();
  }
  EXPECT_TRUE(cli.Out().startsWith("Порт")) << cli.Out().toStdString();
  ExpectEveryImageWritten();
}

// Station 2 is a device of another type: its upload is refused.
class MixedStations : public Stations {
 protected:
  QStringList Extra(int i) const override {
    return i == 2 ? QStringList{"--type", "8"} : QStringList{};
  }
};

TEST_F(MixedStations, GangStatusIsTheWorstAndJsonGivesEachPortsResultAndASummary) {
  QStringList args{"--json"};
  for (const QString& port : ports_) args << "--port" << port;
  CliProcess cli(args + QStringList{"upload", rom_});
  ASSERT_EQ(cli.WaitForExit(), 3) << cli.Err().toStdString();

  QMap<QString, int> results;
  QJsonObject summary;
  for (const QString& line : cli.Out().split('\n', Qt::SkipEmptyParts)) {
    const QJsonObject object = QJsonDocument::fromJson(line.toUtf8()).object();
    ASSERT_FALSE(object.isEmpty()) << line.toStdString();
    if (object.value("event") == "summary") {
      summary = object;
      continue;
    }
    ASSERT_TRUE(ports_.contains(object.value("port").toString())) << line.toStdString();
    if (object.value("event") == "result") {
      results[object.value("port").toString()] = object.value("status").toInt();
    }
  }
  ASSERT_EQ(results.size(), kStations);
  for (int i = 0; i < kStations; ++i) EXPECT_EQ(results[ports_[i]], i == 2 ? 3 : 0) << i;
  EXPECT_EQ(summary.value("status").toInt(), 3);
  const QJsonArray ports = summary.value("ports").toArray();
  ASSERT_EQ(ports.size(), kStations);
  EXPECT_EQ(ports[2].toObject().value("summary").toString(), "Тип МК не совпадает с версией ПО.");
}

// On a terminal each port has one line, its last text cut to the width; once the ports have
// ended, the port that failed is named with its reason and the device's state, wrapped.
TEST_F(MixedStations, OnATerminalAFailedPortsReasonAndStateAreShownWrapped) {
  QStringList args{"--trace-dir", dir_.QtPath()};
  for (const QString& port : ports_) args << "--port" << port;
  const TerminalRun run = RunOnTerminal(
      args + QStringList{"service", rom_, "--dir", dir_.QtFile("backups"), "--yes"}, 80);
  ASSERT_EQ(run.status, 3) << run.text.toStdString();
  const QString heading = ports_[2] + ": 3 файл отклонён\n";
  const qsizetype at = run.text.indexOf(heading);
  ASSERT_GE(at, 0) << run.text.toStdString();
  // The port's lines: indented, within 79 columns; a line that goes on is indented further.
  QString said;
  for (const QString& line : run.text.mid(at + heading.size()).split('\n')) {
    if (!line.startsWith("  ")) break;
    EXPECT_LE(line.size(), 79) << line.toStdString();
    said += (line.startsWith("    ") ? " " : "\n") + line.trimmed();
  }
  for (const char* text :
       {"\nТип МК не совпадает с версией ПО.",
        "\nОбслуживание остановлено на шаге 1 из 3 (сохранение настроек МК в файл).",
        "\nСостояние МК: прошивка и настройки не изменены.",
        "\nЭта прошивка не подходит к МК: возьмите файл прошивки для его типа и версии."}) {
    EXPECT_TRUE(said.contains(text)) << text << "\nin:" << said.toStdString();
  }
  // The ports that succeeded are not named among the failures.
  for (int i : {0, 1, 3}) EXPECT_FALSE(run.text.contains(ports_[i] + ": 0")) << i;
}

}  // namespace

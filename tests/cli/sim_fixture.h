#pragma once
// pic32boot-cli against pic32boot-sim on a pseudo-terminal: the simulator started with its frame
// log and dump in the test's folder, helpers for files and for the frames the host sent.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <memory>
#include <vector>

#include "cli_process.h"
#include "sim_process.h"
#include "temp_dir.h"

inline QByteArray ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void WriteAll(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  ASSERT_EQ(file.write(bytes), bytes.size());
}

inline QByteArray Bytes(const std::vector<uint8_t>& bytes) {
  return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()));
}

inline uint16_t Word(const QByteArray& bytes, int at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1])
                                                                     << 8);
}

// The command byte of every request to the bootloader (address FC) in a frame log, in order.
inline std::vector<int> SentCommands(const QString& log) {
  std::vector<int> commands;
  for (const QByteArray& line : ReadAll(log).split('\n')) {
    const QList<QByteArray> parts = line.split(' ');
    if (parts.size() > 6 && parts[1] == "H>D" && parts[3] == "FC") {
      commands.push_back(parts[6].toInt(nullptr, 16));
    }
  }
  return commands;
}

inline constexpr int kIdentify = 1;
inline constexpr int kLoadSettingsChunk = 4;
inline constexpr int kFinishLoading = 6;
inline constexpr int kStoreSettingsRegion = 7;
inline constexpr int kPrepareSettingsRegion = 12;
inline constexpr int kProgramBlock = 20;

// The settings memory a simulator starts with (its factory settings), from a dump.
inline QByteArray FactorySettings(const QString& folder) {
  SimProcess sim({"--dump", folder});
  EXPECT_EQ(sim.Stop(), 0);
  return ReadAll(folder + "/settings.bin");
}

// Settings memory whose entries all differ from the factory's, with their checksums right.
inline QByteArray ChangedSettings(QByteArray memory) {
  const int count = static_cast<int>(Word(memory, 32));
  for (int i = 1; i <= count; ++i) {
    const int address = Word(memory, 32 + 4 * i);
    const int length = Word(memory, 34 + 4 * i);
    uint32_t sum = 0;
    for (int j = address; j < address + length - 4; ++j) {
      memory[j] = static_cast<char>(memory[j] ^ 0x5A);
      sum += static_cast<uint8_t>(memory[j]);
    }
    for (int k = 0; k < 4; ++k) {
      memory[address + length - 4 + k] = static_cast<char>(sum >> (8 * k));
    }
  }
  return memory;
}

class CliAgainstSimulator : public ::testing::Test {
 protected:
  QString Path(const QString& name) const { return dir_.QtFile(name); }

  // Starts the simulator with its frame log and dump in the test's folder.
  void StartSim(const QStringList& extra) {
    sim_ = std::make_unique<SimProcess>(
        QStringList{"--log", Path("frames.log"), "--dump", Path("dump")} + extra);
    pty_ = QString::fromStdString(sim_->PtyPath());
    ASSERT_FALSE(pty_.isEmpty());
  }
  // Ends the simulator with SIGTERM, which writes its dump.
  int StopSim() { return sim_->Stop(); }

  // A .rom of `blocks` blocks made by the simulator (its type and version unless `extra` says).
  QString MakeRom(const QString& name, int blocks, const QStringList& extra = {}) {
    const QString path = Path(name);
    EXPECT_EQ(QProcess::execute(
                  PIC32BOOT_SIM_PATH,
                  QStringList{"--make-rom", path, "--blocks", QString::number(blocks)} + extra),
              0);
    return path;
  }

  std::vector<int> Sent() const { return SentCommands(Path("frames.log")); }
  QStringList BlockFiles() const {
    return QDir(Path("dump")).entryList({"block_*.bin"}, QDir::Files, QDir::Name);
  }
  QByteArray DumpedSettings() const { return ReadAll(Path("dump/settings.bin")); }

  // A copy of pic32boot-cli in a folder of its own, which then is its program folder.
  QString CopyProgramInto(const QString& folder) {
    EXPECT_TRUE(QDir().mkpath(Path(folder)));
    const QString copy = Path(folder + "/pic32boot-cli");
    EXPECT_TRUE(QFile::copy(PIC32BOOT_CLI_PATH, copy));
    return copy;
  }

  TempDir dir_;
  std::unique_ptr<SimProcess> sim_;
  QString pty_;
};

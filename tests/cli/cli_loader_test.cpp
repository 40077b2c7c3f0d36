// pic32boot-cli load240 and load241 end to end: the loaders program pic32boot-sim playing a device
// of those families over a pseudo-terminal, and the image it dumps is compared with the file.

#include <QRandomGenerator>

#include "sim_fixture.h"

namespace {

// Seeds the generator with the size, so a given size yields the same bytes on every run and a
// failing comparison can be repeated; each byte is drawn from 0 to 255.
QByteArray RandomImage(int bytes) {
  QByteArray image(bytes, '\0');
  QRandomGenerator generator(bytes);
  for (char& b : image) b = static_cast<char>(generator.bounded(256));
  return image;
}

// Each test writes its image as program.bin in the fixture's folder, and afterwards reads back
// what the simulator left in dump/loader_image.bin, the memory the loader programmed.
class CliLoaders : public CliAgainstSimulator {
 protected:
  QString WriteImage(const QByteArray& image) {
    const QString path = Path("program.bin");
    WriteAll(path, image);
    return path;
  }
  // Empty when the loader programmed nothing, which is what every refusal case expects.
  QByteArray LoaderImage() const { return ReadAll(Path("dump/loader_image.bin")); }
};

TEST_F(CliLoaders, Load240ErasesAndWritesEveryWholeBlock) {
  // The simulator plays a type 663 device, and the command asks for type 663 too, so the
  // identification step matches and programming goes ahead.
  StartSim({"--power-delay", "0", "--loader", "240", "--loader-type", "663"});
  // Blocks of 256 bytes: three whole blocks, and 232 bytes that are not sent.
  const QByteArray image = RandomImage(1000);
  const QString file = WriteImage(image);

  CliProcess cli({"--port", pty_, "load240", file, "--clock", "14745600", "--type", "663",
                  "--check"});
  ASSERT_EQ(cli.WaitForExit(), 0) << cli.Err().toStdString();
  EXPECT_TRUE(cli.Err().contains("Включите ТОЛЬКО нужное устройство...\n"
                                 "Определение типа микроконтроллера...\n"
                                 "Очистка устройства...\n"
                                 "Загрузка программы...\n"))
      << cli.Err().toStdString();
  EXPECT_TRUE(cli.Err().endsWith("100%\nЗагрузка окончена.\n")) << cli.Err().toStdString();
  ASSERT_EQ(StopSim(), 0);
  // 1000 bytes hold three whole blocks of 256, so only 3 × 256 = 768 bytes are programmed and the
  // trailing 232 never reach the device.
  EXPECT_EQ(LoaderImage(), image.left(768));
}

TEST_F(CliLoaders, Load241SendsEveryBlockButTheSecondWithTheDevicesIdentificationInFront) {
  StartSim({"--power-delay", "0", "--loader", "241", "--loader-variant", "3", "--loader-id",
            "A1B2C3D4E5F6"});
  // Three blocks of 1536 bytes; block 2 (offsets 1536 to 3071) is never sent and stays FF.
  const QByteArray image = RandomImage(4608);
  const QString file = WriteImage(image);

  CliProcess cli(
      {"--port", pty_, "load241", file, "--type", "65", "--variant", "3", "--check"});
  ASSERT_EQ(cli.WaitForExit(), 0) << cli.Err().toStdString();
  EXPECT_TRUE(cli.Err().endsWith("Загрузка окончена.\n")) << cli.Err().toStdString();
  ASSERT_EQ(StopSim(), 0);
  // Block 1 carries the six identification bytes in place of its first six (6 + 1530 = 1536),
  // block 2 (1536 to 3071) stays all FF, and block 3 is sent unchanged from 3072 to 4607, so the
  // dump is 4608 bytes.
  const QByteArray expected = QByteArray::fromHex("A1B2C3D4E5F6") + image.mid(6, 1530) +
                              QByteArray(1536, '\xFF') + image.mid(3072);
  EXPECT_EQ(LoaderImage(), expected);
}

struct LoaderRefusal {
  const char* name;
  QStringList sim;
  QStringList args;  // "PTY" and "FILE" stand for the simulator's port and a 1000-byte image
  // The exit status the command must end with: 3 for a refused device or file, 1 for a link that
  // failed.
  int status;
  const char* says;  // "FILE" stands for the image's path
};

class CliLoaderRefusals : public CliLoaders,
                          public ::testing::WithParamInterface<LoaderRefusal> {};

TEST_P(CliLoaderRefusals, EndWithTheirStatusAndMessageAndProgramNothing) {
  StartSim(QStringList{"--power-delay", "0"} + GetParam().sim);
  const QString file = WriteImage(RandomImage(1000));
  QStringList args = GetParam().args;
  // replaceInStrings replaces substrings, so "FILE.missing" becomes the image's path with
  // ".missing" appended, a file that is never written.
  args.replaceInStrings("PTY", pty_).replaceInStrings("FILE", file);

  CliProcess cli(args);
  EXPECT_EQ(cli.WaitForExit(), GetParam().status);
  // The trailing newline means the message must end its line exactly as given, not merely begin
  // with the expected words.
  EXPECT_TRUE(cli.Err().contains(QString(GetParam().says).replace("FILE", file) + "\n"))
      << cli.Err().toStdString();
  ASSERT_EQ(StopSim(), 0);
  // Whatever the refusal, the simulator must have stopped cleanly and must hold no programmed
  // image.
  EXPECT_TRUE(LoaderImage().isEmpty());
}

// WrongType240 and WrongVariant241 give the simulator one device and the command another;
// MissingFile names a file that does not exist; LinkFailure has the simulator corrupt command 10,
// so the exchange fails with status 1. Each case's name becomes its test's name.
INSTANTIATE_TEST_SUITE_P(
    Cases, CliLoaderRefusals,
    ::testing::Values(
        LoaderRefusal{"WrongType240",
                      {"--loader", "240", "--loader-type", "663"},
                      {"--port", "PTY", "load240", "FILE", "--clock", "7372800", "--type", "916",
                       "--check"},
                      3,
                      "В устройстве неверный микроконтроллер."},
        LoaderRefusal{"WrongVariant241",
                      {"--loader", "241", "--loader-variant", "3"},
                      {"--port", "PTY", "load241", "FILE", "--type", "65", "--variant", "2",
                       "--check"},
                      3,
                      "В устройстве неверный микроконтроллер."},
        LoaderRefusal{"MissingFile",
                      {"--loader", "240"},
                      {"--port", "PTY", "load240", "FILE.missing", "--clock", "7372800", "--type",
                       "663"},
                      3,
                      "Не могу найти файл FILE.missing."},
        LoaderRefusal{"LinkFailure",
                      {"--loader", "240", "--loader-type", "663", "--fault", "corrupt:cmd=10"},
                      {"--port", "PTY", "load240", "FILE", "--clock", "7372800", "--type", "663"},
                      1,
                      "RS232. Ошибка обмена.(0)"}),
    [](const ::testing::TestParamInfo<LoaderRefusal>& info) { return info.param.name; });

}  // namespace

// The service record file: lines appended by several processes at once stay whole, and reading
// skips damaged lines, counting them, while keeping a whole line glued behind a cut one; and whose
// a backup is, by the lines that wrote its bytes.

#include "service_record.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <set>

#include "backup_origin.h"
#include "temp_dir.h"

namespace {

TEST(ServiceRecord, FourProcessesAppendingAHundredLinesEachLeaveEveryLineWhole) {
  const TempDir dir;
  const std::string path = dir.QtFile("record.jsonl").toStdString();
  constexpr int kWriters = 4;
  constexpr int kLines = 100;
  // A line long enough that a mixed write would show (several kB, more than one pipe buffer).
  const QString padding(3000, QChar('x'));
  std::vector<pid_t> children;
  for (int w = 0; w < kWriters; ++w) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      bool ok = true;
      for (int i = 0; i < kLines; ++i) {
        ok = platform::AppendRecordLine(
                 path, QJsonObject{{"writer", w}, {"line", i}, {"padding", padding}}) &&
             ok;
      }
      ::_exit(ok ? 0 : 1);
    }
    children.push_back(pid);
  }
  for (const pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }

  const std::optional<platform::RecordContents> contents = platform::ReadRecord(path);
  ASSERT_TRUE(contents);
  EXPECT_EQ(contents->damaged, 0);
  ASSERT_EQ(contents->lines.size(), static_cast<size_t>(kWriters * kLines));
  std::set<std::pair<int, int>> seen;
  for (const QJsonObject& line : contents->lines) {
    EXPECT_EQ(line.value("padding").toString(), padding);
    seen.insert({line.value("writer").toInt(), line.value("line").toInt()});
  }
  EXPECT_EQ(seen.size(), static_cast<size_t>(kWriters * kLines));
}

struct DamagedCase {
  const char* name;
  const char* text;
  std::vector<int> kept;  // the "n" of each line read, in order
  int damaged;
};

class RecordWithDamage : public ::testing::TestWithParam<DamagedCase> {};

TEST_P(RecordWithDamage, IsReadWithTheDamageCounted) {
  const DamagedCase& c = GetParam();
  const TempDir dir;
  const QString path = dir.QtFile("record.jsonl");
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(c.text);
  file.close();

  const std::optional<platform::RecordContents> contents = platform::ReadRecord(path.toStdString());
  ASSERT_TRUE(contents);
  std::vector<int> kept;
  for (const QJsonObject& line : contents->lines) kept.push_back(line.value("n").toInt());
  EXPECT_EQ(kept, c.kept);
  EXPECT_EQ(contents->damaged, c.damaged);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RecordWithDamage,
    ::testing::Values(DamagedCase{"Whole", "{\"n\":1}\n{\"n\":2}\n", {1, 2}, 0},
                      DamagedCase{"EmptyLinesIgnored", "\n{\"n\":1}\n\n  \n{\"n\":2}\n", {1, 2}, 0},
                      DamagedCase{"CutLastLine", "{\"n\":1}\n{\"n\":2,\"x\":\"ab", {1}, 1},
                      DamagedCase{"CutLineWithTheNextGluedToIt",
                                  "{\"n\":1}\n{\"n\":2,\"x\":{\"y\":1{\"n\":3}\n{\"n\":4}\n",
                                  {1, 3, 4},
                                  1},
                      DamagedCase{"Garbage", "not json\n[1,2]\n{\"n\":5}\n\x01\x02\n", {5}, 3}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ServiceRecord, LineThatCannotBeWrittenSaysSo) {
  errno = 0;
  EXPECT_FALSE(platform::AppendRecordLine("/nonexistent-folder/record.jsonl", QJsonObject{}));
  EXPECT_EQ(errno, ENOENT);
  EXPECT_FALSE(platform::ReadRecord("/nonexistent-folder/record.jsonl"));
}

// A record named on the command line that is a FIFO (nobody reading it), a device or a symbolic
// link is neither waited on nor written through: the line is not written, and that is said.
TEST(ServiceRecord, RecordThatIsNoRegularFileIsNeitherWaitedOnNorWrittenThrough) {
  const TempDir dir;
  const std::string fifo = dir.QtFile("fifo").toStdString();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string target = dir.QtFile("target").toStdString();
  const std::string link = dir.QtFile("link").toStdString();
  ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
  const struct {
    std::string path;
    const char* reason;
  } cases[] = {{fifo, "это не обычный файл"},
               {"/dev/null", "это не обычный файл"},
               {link, "это символическая ссылка"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_FALSE(platform::AppendRecordLine(c.path, QJsonObject{{"n", 1}}));
    EXPECT_EQ(
        platform::RecordNotWrittenText(c.path, errno),
        "Внимание: запись в журнал обслуживания не сделана: " + c.path + " (" + c.reason + ").");
  }
  EXPECT_FALSE(QFile::exists(QString::fromStdString(target)));
}

// ---- Whose a backup is, by the record ----

struct OriginCase {
  const char* name;
  const char* record;  // the record's lines; "sha" stands for the backup's SHA-256
  const char* device;  // the device's USB serial number; "": none
  platform::BackupOwner owner;
  std::vector<std::string> serials;
};

class BackupOriginJudged : public ::testing::TestWithParam<OriginCase> {};

TEST_P(BackupOriginJudged, ByTheLinesThatWroteTheseBytes) {
  const OriginCase& c = GetParam();
  const TempDir dir;
  const QString path = dir.QtFile("record.jsonl");
  const std::string sha(64, 'a');
  if (*c.record) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(c.record).replace("sha", QByteArray::fromStdString(sha)));
  }
  const platform::BackupOrigin origin(path.toStdString(), sha);
  EXPECT_EQ(origin.Judge(c.device), c.owner);
  EXPECT_EQ(origin.Serials(), c.serials);
}

constexpr char kOtherBytes[] = R"({"backupSha256":"bbbb","usbSerial":"B2"})"
                               "\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, BackupOriginJudged,
    ::testing::Values(
        OriginCase{"NoRecord", "", "A1", platform::BackupOwner::NotInRecord, {}},
        OriginCase{"OnlyOtherBytes", kOtherBytes, "A1", platform::BackupOwner::NotInRecord, {}},
        OriginCase{"SameDevice",
                   R"({"backupSha256":"sha","usbSerial":"A1"})"
                   "\n",
                   "A1",
                   platform::BackupOwner::Same,
                   {"A1"}},
        OriginCase{"OtherDevice",
                   R"({"backupSha256":"sha","usbSerial":"A1"})"
                   "\n",
                   "B2",
                   platform::BackupOwner::Other,
                   {"A1"}},
        // A restore of the file names it as "restored", which says nothing of whose it is.
        OriginCase{"RestoredElsewhereStaysTheFirstDevices",
                   R"({"backupSha256":"sha","usbSerial":"A1"})"
                   "\n"
                   R"({"restored":"/x/b.brev","usbSerial":"B2","otherDevice":true})"
                   "\n",
                   "B2",
                   platform::BackupOwner::Other,
                   {"A1"}},
        // Identical settings read from two devices: the bytes are either's.
        OriginCase{"ReadFromTwoDevices",
                   R"({"backupSha256":"sha","usbSerial":"A1"})"
                   "\n"
                   R"({"backupSha256":"sha","usbSerial":"B2"})"
                   "\n",
                   "B2",
                   platform::BackupOwner::Same,
                   {"A1", "B2"}},
        OriginCase{"NoSerialInTheLine",
                   R"({"backupSha256":"sha"})"
                   "\n",
                   "B2",
                   platform::BackupOwner::NoBackupSerial,
                   {}},
        // A device the record names against one it does not: the named one decides.
        OriginCase{"SomeLineWithoutSerial",
                   R"({"backupSha256":"sha"})"
                   "\n"
                   R"({"backupSha256":"sha","usbSerial":"A1"})"
                   "\n",
                   "B2",
                   platform::BackupOwner::Other,
                   {"A1"}},
        OriginCase{"NoSerialOnThePort",
                   R"({"backupSha256":"sha","usbSerial":"A1"})"
                   "\n",
                   "",
                   platform::BackupOwner::NoDeviceSerial,
                   {"A1"}},
        // The record keeps a serial number that is not UTF-8 in its escaped form.
        OriginCase{"SerialThatIsNotUtf8",
                   R"({"backupSha256":"sha","usbSerial":"A\\xFF1"})"
                   "\n",
                   "A\xff"
                   "1",
                   platform::BackupOwner::Same,
                   {"A\\xFF1"}}),
    [](const ::testing::TestParamInfo<OriginCase>& info) { return info.param.name; });

TEST(BackupOrigin, ARecordThatCannotBeReadIsSaidAndChecksNothing) {
  const TempDir dir;
  // A folder where the record should be: no regular file.
  ASSERT_TRUE(QDir(dir.QtPath()).mkdir("record.jsonl"));
  const platform::BackupOrigin origin(dir.QtFile("record.jsonl").toStdString(),
                                      std::string(64, 'a'));
  EXPECT_EQ(origin.Judge("A1"), platform::BackupOwner::RecordUnreadable);
  EXPECT_NE(origin.RecordRefusal().find(dir.QtFile("record.jsonl").toStdString()),
            std::string::npos)
      << origin.RecordRefusal();
}

}  // namespace

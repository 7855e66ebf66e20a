#include "toolkit/Registry.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QTemporaryDir>
#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "data/AppError.h"
#include "support/HiveCases.h"
#include "support/SmallDisk.h"
#include "toolkit/MessageBoxes.h"

namespace quillory {
namespace {

struct IntCase {
  const char* text;
  int expected;
};

TEST(StrToIntDefTest, FollowsTheSettingsIntegerRule) {
  constexpr int kFallback = -7777;
  const std::vector<IntCase> cases = {
      {"600", 600},
      {"0x258", 600},
      {"0X258", 600},
      {"0x0000000258", 600},  // leading zeros do not overflow
      {"$258", 600},
      {"$ff", 255},
      {"-$10", -16},
      {"+$10", 16},
      {" 12", 12},
      {"   -5", -5},
      {"+7", 7},
      {"-0", 0},
      {"2147483647", INT_MAX},
      {"-2147483648", INT_MIN},
      {"0xFFFFFFFF", -1},  // a hexadecimal number is a 32-bit pattern
      {"$80000000", INT_MIN},
      {"2147483648", kFallback},  // beyond 32 bits
      {"-2147483649", kFallback},
      {"0x100000000", kFallback},
      {"$100000000", kFallback},
      {"99999999999999999999", kFallback},
      {"12a", kFallback},
      {"12 ", kFallback},  // trailing blanks are not skipped
      {"1 2", kFallback},
      {"", kFallback},
      {"   ", kFallback},
      {"-", kFallback},
      {"+", kFallback},
      {"$", kFallback},
      {"-$", kFallback},
      {"0x", kFallback},  // two characters: not the hex rule, and "x" is no digit
      {"0x1", 1},
      {"0X1g", kFallback},
      {"0x-1", kFallback},
      {" 0x10", kFallback},  // the hex prefix counts only at the very start
      {"-0x10", kFallback},
      {"$-5", kFallback},
      {"\t5", kFallback},  // blanks, not other white space
      {"1.5", kFallback},
      {"1e3", kFallback},
      {"\u0661\u0662", kFallback},  // digits of other scripts are not decimal digits here
  };
  for (const IntCase& c : cases) {
    EXPECT_EQ(StrToIntDef(QString::fromUtf8(c.text), kFallback), c.expected)
        << '"' << c.text << '"';
  }
}

// Each test gets its own hive file through QUILLORY_REGISTRY and records the boxes shown.
class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    hive_ = dir_.filePath(QStringLiteral("config/registry.reg"));
    qputenv("QUILLORY_REGISTRY", hive_.toUtf8());
    SetMessageSeam([this](const MessageRequest& request) {
      messages_.push_back(request.text);
      return MsgButton::kOk;
    });
  }
  void TearDown() override {
    SetMessageSeam(nullptr);
    qunsetenv("QUILLORY_REGISTRY");
  }

  void WriteHive(const QByteArray& text) {
    QDir().mkpath(QFileInfo(hive_).absolutePath());
    QFile file(hive_);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
  }
  QByteArray HiveText() const {
    QFile file(hive_);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
  // Puts a plain file where the hive's folder should be, so nothing can be written there.
  void BlockFolder() {
    QDir(QFileInfo(hive_).absolutePath()).removeRecursively();
    QFile blocker(QFileInfo(hive_).absolutePath());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  }
  static std::string ErrorOf(const std::function<void()>& f) {
    try {
      f();
    } catch (const AppError& e) {
      return e.what();
    }
    return "(no error)";
  }

  QTemporaryDir dir_;
  QString hive_;
  std::vector<QString> messages_;
};

TEST_F(RegistryTest, SettingsRoundTripThroughTheHiveFile) {
  {
    Registry reg;
    ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\Software\\Mervane\\"), true));
    reg.WriteInteger(QStringLiteral("Quillory"), QStringLiteral("WndWidth"), -600);
    reg.WriteString(QStringLiteral("Quillory"), QStringLiteral("Database"),
                    QStringLiteral("/home/a \"b\"\\c/"));
    reg.WriteString(QStringLiteral("Quillory"), QStringLiteral("Empty"), QString());
    reg.WriteString(QStringLiteral("Quillory"), QStringLiteral("Lines"),
                    QStringLiteral("one\ntwo\r\n"));
    reg.WriteString(QStringLiteral("Quillory"), QStringLiteral("Name"),
                    QStringLiteral("M\u00fcller \u4e2d"));
    EXPECT_FALSE(QFile::exists(hive_)) << "written only when the key is released";
    reg.CloseKey();
  }
  const QByteArray text = HiveText();
  EXPECT_TRUE(text.startsWith("REGEDIT4\n")) << text.constData();
  EXPECT_TRUE(text.contains("[HKEY_CURRENT_USER\\Software\\Mervane\\Quillory]\n"));
  EXPECT_TRUE(text.contains("\"WndWidth\"=\"-600\"\n"));
  EXPECT_TRUE(text.contains("\"Database\"=\"/home/a \\\"b\\\"\\\\c/\"\n"));

  Registry reg;
  // Keys and value names ignore letter case.
  ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\SOFTWARE\\mervane"), false));
  const QString s = QStringLiteral("quillory");
  EXPECT_EQ(reg.ReadInteger(s, QStringLiteral("wndwidth"), 1), -600);
  EXPECT_EQ(reg.ReadString(s, QStringLiteral("Database"), QStringLiteral("x")),
            QStringLiteral("/home/a \"b\"\\c/"));
  EXPECT_EQ(reg.ReadString(s, QStringLiteral("Lines"), QString()), QStringLiteral("one\ntwo\r\n"));
  EXPECT_EQ(reg.ReadString(s, QStringLiteral("Name"), QString()),
            QStringLiteral("M\u00fcller \u4e2d"));
  // A stored empty text reads back empty; only a missing value or section gives the fallback.
  EXPECT_EQ(reg.ReadString(s, QStringLiteral("Empty"), QStringLiteral("fallback")), QString(""));
  EXPECT_EQ(reg.ReadString(s, QStringLiteral("Nope"), QStringLiteral("fallback")),
            QStringLiteral("fallback"));
  EXPECT_EQ(reg.ReadString(QStringLiteral("NoSection"), QStringLiteral("Database"),
                           QStringLiteral("fallback")),
            QStringLiteral("fallback"));
  EXPECT_EQ(reg.ReadInteger(QStringLiteral("NoSection"), QStringLiteral("WndWidth"), 258), 258);
  EXPECT_EQ(reg.ReadInteger(s, QStringLiteral("Database"), 258), 258);  // no number
  EXPECT_TRUE(messages_.empty());
}

TEST_F(RegistryTest, OpenKeyCreatesOnlyWhenAskedAndReadOnlyNeverCreates) {
  Registry reg;
  EXPECT_FALSE(reg.OpenKey(QStringLiteral("\\Software\\Mervane\\"), false));
  EXPECT_FALSE(reg.OpenKeyReadOnly(QStringLiteral("Control Panel\\Colors")));
  reg.CloseKey();
  EXPECT_FALSE(QFile::exists(hive_));

  ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\Software\\Mervane\\"), true));
  reg.CloseKey();
  EXPECT_TRUE(HiveText().contains("[HKEY_CURRENT_USER\\Software\\Mervane]"));
  EXPECT_TRUE(reg.OpenKey(QStringLiteral("Software\\Mervane"), false));
  // A key exists when a key below it is listed.
  EXPECT_TRUE(reg.OpenKeyReadOnly(QStringLiteral("Software")));
  EXPECT_EQ(ErrorOf([&] { reg.WriteString(QStringLiteral("x"), QStringLiteral("y")); }),
            "Failed to set data for 'x'");
}

TEST_F(RegistryTest, ReadingUnchangedKeysLeavesTheFileAlone) {
  const QByteArray original =
      "REGEDIT4\n; written by hand\n[HKEY_CURRENT_USER\\Software\\Mervane\\Quillory]\n"
      "\"WndWidth\"=\"0x258\"\n";
  WriteHive(original);
  Registry reg;
  ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\Software\\Mervane\\"), true));
  EXPECT_EQ(reg.ReadInteger(QStringLiteral("Quillory"), QStringLiteral("WndWidth"), 1), 600);
  reg.CloseKey();
  EXPECT_EQ(HiveText(), original);
}

TEST_F(RegistryTest, EveryOpenReadsTheFileAgain) {
  Registry reader;
  ASSERT_TRUE(reader.OpenKey(QStringLiteral("\\Software\\Mervane\\"), true));
  reader.CloseKey();
  {
    Registry writer;  // as another running copy would
    ASSERT_TRUE(writer.OpenKey(QStringLiteral("\\Software\\Mervane\\"), true));
    writer.WriteString(QStringLiteral("Quillory"), QStringLiteral("Database"),
                       QStringLiteral("/data/"));
  }
  ASSERT_TRUE(reader.OpenKey(QStringLiteral("\\Software\\Mervane\\"), true));
  EXPECT_EQ(reader.ReadString(QStringLiteral("Quillory"), QStringLiteral("Database"), QString()),
            QStringLiteral("/data/"));
}

TEST_F(RegistryTest, TwoHandlesDoNotUndoEachOthersSettings) {
  WriteHive(
      "REGEDIT4\n\n[HKEY_CURRENT_USER\\Control Panel\\Colors]\n\"ActiveTitle\"=\"0 0 128\"\n"
      "\"Blob\"=hex:01,02,\\\n  03\n\n[HKEY_CURRENT_USER\\Software\\Mervane\\Quillory]\n"
      "\"Database\"=\"/old/\"\n\"Flags\"=dword:0000000a\n");
  Registry first;
  Registry second;
  ASSERT_TRUE(first.OpenKey(QStringLiteral("\\Software\\Mervane\\"), true));
  ASSERT_TRUE(second.OpenKey(QStringLiteral("\\Software\\Mervane\\"), true));
  first.WriteInteger(QStringLiteral("Quillory"), QStringLiteral("LeftPos"), 10);
  second.WriteInteger(QStringLiteral("Quillory"), QStringLiteral("TopPos"), 20);
  second.WriteString(QStringLiteral("Quillory"), QStringLiteral("Database"),
                     QStringLiteral("/new/"));
  second.CloseKey();
  first.CloseKey();  // its snapshot predates the second's write: only its own change is applied

  Registry check;
  ASSERT_TRUE(check.OpenKey(QStringLiteral("\\Software\\Mervane\\"), false));
  const QString s = QStringLiteral("Quillory");
  EXPECT_EQ(check.ReadInteger(s, QStringLiteral("LeftPos"), 0), 10);
  EXPECT_EQ(check.ReadInteger(s, QStringLiteral("TopPos"), 0), 20);
  EXPECT_EQ(check.ReadString(s, QStringLiteral("Database"), QString()), QStringLiteral("/new/"));
  // What neither handle touched survives both writes, types included.
  const QByteArray text = HiveText();
  EXPECT_TRUE(text.contains("\"Flags\"=dword:0000000a")) << text.constData();
  EXPECT_TRUE(text.contains("\"Blob\"=hex:01,02,03")) << text.constData();
  ASSERT_TRUE(check.OpenKeyReadOnly(QStringLiteral("Control Panel\\Colors")));
  EXPECT_EQ(check.ReadString(QStringLiteral("ActiveTitle")), QStringLiteral("0 0 128"));
  EXPECT_EQ(check.ReadString(QStringLiteral("Missing")), QString());
}

// Another running copy saving its settings holds the hive's lock file while it reads, changes
// and writes the file. A save of ours meanwhile must wait for it: written at once, it would be
// overwritten by the other copy's file, made from what it read before.
TEST_F(RegistryTest, ASaveWaitsForAnotherCopysSaveUnderwayAndKeepsBothChanges) {
  WriteHive("REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Mervane\\Quillory]\n\"WndWidth\"=\"1\"\n");
  Registry reg;
  ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\Software\\Mervane\\"), true));
  reg.WriteInteger(QStringLiteral("Quillory"), QStringLiteral("LeftPos"), 10);

  int locked[2];
  ASSERT_EQ(pipe(locked), 0);
  const pid_t other = fork();
  ASSERT_GE(other, 0);
  if (other == 0) {
    // The other copy's save: lock, read, a pause (a slow disk), write the file with its change.
    QLockFile lock(hive_ + QStringLiteral(".lock"));
    if (!lock.tryLock(1000)) _exit(1);
    QFile in(hive_);
    if (!in.open(QIODevice::ReadOnly)) _exit(1);
    const QByteArray text = in.readAll();
    in.close();
    (void)!write(locked[1], "y", 1);
    usleep(300'000);
    QFile out(hive_);
    if (!out.open(QIODevice::WriteOnly)) _exit(1);
    out.write(text + "\"TopPos\"=\"20\"\n");
    out.close();
    lock.unlock();
    _exit(0);
  }
  char c = 0;
  ASSERT_EQ(read(locked[0], &c, 1), 1);
  reg.CloseKey();  // our save, while the other copy's is underway
  int status = -1;
  ASSERT_EQ(waitpid(other, &status, 0), other);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  Registry check;
  ASSERT_TRUE(check.OpenKey(QStringLiteral("\\Software\\Mervane\\"), false));
  EXPECT_EQ(check.ReadInteger(QStringLiteral("Quillory"), QStringLiteral("TopPos"), 0), 20);
  EXPECT_EQ(check.ReadInteger(QStringLiteral("Quillory"), QStringLiteral("LeftPos"), 0), 10);
  EXPECT_EQ(check.ReadInteger(QStringLiteral("Quillory"), QStringLiteral("WndWidth"), 0), 1);
}

TEST_F(RegistryTest, TheFileIsReplacedWholeNotRewrittenInPlace) {
  WriteHive("REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Mervane\\Quillory]\n\"WndWidth\"=\"1\"\n");
  const QByteArray before = HiveText();
  QFile old_file(hive_);  // a reader that opened the file before the write
  ASSERT_TRUE(old_file.open(QIODevice::ReadOnly));
  {
    Registry reg;
    ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\Software\\Mervane\\"), true));
    reg.WriteInteger(QStringLiteral("Quillory"), QStringLiteral("WndWidth"), 2);
    reg.CloseKey();
  }
  EXPECT_EQ(old_file.readAll(), before) << "the old file must stay whole for its readers";
  EXPECT_TRUE(HiveText().contains("\"WndWidth\"=\"2\""));
  const QStringList left = QDir(QFileInfo(hive_).absolutePath()).entryList(QDir::Files);
  EXPECT_EQ(left, QStringList{QStringLiteral("registry.reg")}) << left.join(u' ').toStdString();
}

TEST_F(RegistryTest, AValueOfAnotherTypeIsAnInvalidDataType) {
  WriteHive(
      "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Mervane\\Quillory]\n"
      "\"WndWidth\"=dword:00000258\n\"Database\"=hex(2):2f,00\n"
      "[HKEY_CURRENT_USER\\Control Panel\\Colors]\n\"ButtonFace\"=dword:00c0c0c0\n");
  Registry reg;
  ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\Software\\Mervane\\"), true));
  const QString s = QStringLiteral("Quillory");
  EXPECT_EQ(ErrorOf([&] { reg.ReadInteger(s, QStringLiteral("WndWidth"), 600); }),
            "Invalid data type for 'WndWidth'");
  EXPECT_EQ(ErrorOf([&] { reg.ReadString(s, QStringLiteral("Database"), QString()); }),
            "Invalid data type for 'Database'");
  ASSERT_TRUE(reg.OpenKeyReadOnly(QStringLiteral("Control Panel\\Colors")));
  EXPECT_TRUE(reg.ValueExists(QStringLiteral("ButtonFace")));
  EXPECT_EQ(ErrorOf([&] { reg.ReadString(QStringLiteral("ButtonFace")); }),
            "Invalid data type for 'ButtonFace'");
}

TEST_F(RegistryTest, AnUnreadableHiveIsKeptAsideAndReportedOnce) {
  const QByteArray garbage = "this is not a hive\n[broken\n";
  WriteHive(garbage);
  Registry reg;
  ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\Software\\Mervane\\"), true));
  EXPECT_EQ(reg.ReadInteger(QStringLiteral("Quillory"), QStringLiteral("WndWidth"), 600), 600);
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_TRUE(messages_[0].contains(hive_)) << messages_[0].toStdString();

  const QStringList kept = QDir(QFileInfo(hive_).absolutePath())
                               .entryList({QStringLiteral("registry.reg.unreadable-*")});
  ASSERT_EQ(kept.size(), 1);
  EXPECT_TRUE(messages_[0].contains(kept[0])) << "the box says where the file was kept";
  QFile kept_file(QFileInfo(hive_).absolutePath() + u'/' + kept[0]);
  ASSERT_TRUE(kept_file.open(QIODevice::ReadOnly));
  EXPECT_EQ(kept_file.readAll(), garbage);

  reg.WriteInteger(QStringLiteral("Quillory"), QStringLiteral("WndWidth"), 640);
  reg.CloseKey();
  ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\Software\\Mervane\\"), false));
  EXPECT_EQ(reg.ReadInteger(QStringLiteral("Quillory"), QStringLiteral("WndWidth"), 600), 640);

  // Another unreadable file in the same run is also kept, without a second box.
  WriteHive("REGEDIT5\n");
  ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\Software\\Mervane\\"), true));
  EXPECT_EQ(messages_.size(), 1u);
  EXPECT_EQ(QDir(QFileInfo(hive_).absolutePath())
                .entryList({QStringLiteral("registry.reg.unreadable-*")})
                .size(),
            2);
}

TEST_F(RegistryTest, WriteFailuresRaiseTheUserTexts) {
  // Nothing can be written: the key cannot be created, and the first write says so.
  BlockFolder();
  {
    Registry reg;
    EXPECT_FALSE(reg.OpenKey(QStringLiteral("\\Software\\Mervane\\"), true));
    EXPECT_EQ(reg.ReadInteger(QStringLiteral("Quillory"), QStringLiteral("WndWidth"), 600), 600);
    EXPECT_EQ(ErrorOf([&] {
                reg.WriteInteger(QStringLiteral("Quillory"), QStringLiteral("WndWidth"), 1);
              }),
              "Failed to create key Quillory");
  }
  QFile::remove(QFileInfo(hive_).absolutePath());

  // The section exists; the store becomes unwritable before the write.
  WriteHive("REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Mervane\\Quillory]\n\"WndWidth\"=\"1\"\n");
  {
    Registry reg;
    ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\Software\\Mervane\\"), true));
    BlockFolder();
    EXPECT_EQ(ErrorOf([&] {
                reg.WriteInteger(QStringLiteral("Quillory"), QStringLiteral("WndWidth"), 2);
              }),
              "Failed to set data for 'WndWidth'");
  }
  QFile::remove(QFileInfo(hive_).absolutePath());

  // ... or between the write and the release of the key: CloseKey raises, once.
  WriteHive("REGEDIT4\n");
  {
    Registry reg;
    ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\Software\\Mervane\\"), true));
    reg.WriteInteger(QStringLiteral("Quillory"), QStringLiteral("TopPos"), 2);
    BlockFolder();
    EXPECT_EQ(ErrorOf([&] { reg.CloseKey(); }), "Failed to set data for 'TopPos'");
    EXPECT_EQ(ErrorOf([&] { reg.CloseKey(); }), "(no error)");
  }
  EXPECT_TRUE(messages_.empty()) << "the failed write is not reported again by the destructor";
  QFile::remove(QFileInfo(hive_).absolutePath());

  // A handle released without CloseKey still writes, and a failure is shown, not lost.
  WriteHive("REGEDIT4\n");
  {
    Registry reg;
    ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\Software\\Mervane\\"), true));
    reg.WriteInteger(QStringLiteral("Quillory"), QStringLiteral("WndHeight"), 2);
    BlockFolder();
  }
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0], QStringLiteral("Failed to set data for 'WndHeight'"));
}

TEST_F(RegistryTest, RemovalLinesTakeOutKeysAndValuesAndKeysComeBackAfterThem) {
  WriteHive(
      "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Mervane\\Quillory]\n\"A\"=\"1\"\n\"B\"=\"2\"\n"
      "[HKEY_CURRENT_USER\\Software\\Mervane\\Quillory\\Deep]\n\"C\"=\"3\"\n"
      "[HKEY_CURRENT_USER\\Software\\Mervaned]\n\"D\"=\"4\"\n"
      "[HKEY_CURRENT_USER\\Software\\Other]\n\"E\"=\"5\"\n"
      "[-HKEY_CURRENT_USER\\SOFTWARE\\mervane]\n\"ignored\"=\"x\"\n"
      "[HKEY_CURRENT_USER\\Software\\Mervane\\Quillory]\n\"A\"=\"6\"\n\"a\"=-\n\"F\"=\"7\"\n");
  Registry reg;
  ASSERT_TRUE(reg.OpenKeyReadOnly(QStringLiteral("Software\\Mervane\\Quillory")));
  EXPECT_FALSE(reg.ValueExists(QStringLiteral("A"))) << "removed after it came back";
  EXPECT_FALSE(reg.ValueExists(QStringLiteral("B"))) << "went with its key";
  EXPECT_EQ(reg.ReadString(QStringLiteral("f")), QStringLiteral("7"));
  EXPECT_FALSE(reg.OpenKeyReadOnly(QStringLiteral("Software\\Mervane\\Quillory\\Deep")));
  // A key whose name only begins with the removed one's stays.
  ASSERT_TRUE(reg.OpenKeyReadOnly(QStringLiteral("Software\\Mervaned")));
  EXPECT_EQ(reg.ReadString(QStringLiteral("D")), QStringLiteral("4"));
  ASSERT_TRUE(reg.OpenKey(QStringLiteral("Software\\Other"), false));
  reg.WriteString(QStringLiteral("E"), QStringLiteral("8"));
  reg.CloseKey();
  // What was removed is not written back; the rest keeps its order.
  EXPECT_EQ(HiveText(),
            "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Mervaned]\n\"D\"=\"4\"\n\n"
            "[HKEY_CURRENT_USER\\Software\\Other]\n\"E\"=\"8\"\n\n"
            "[HKEY_CURRENT_USER\\Software\\Mervane\\Quillory]\n\"F\"=\"7\"\n");
}

// A full disk: the settings file keeps its old contents, the error reaches the caller, and no
// half-written file is left behind. A real file system filled up, not a simulated failure.
TEST_F(RegistryTest, AFullDiskKeepsTheOldSettingsFile) {
  std::string why;
  const std::string disk = testing::MountSmallDisk(64 * 1024, &why);
  if (disk.empty()) GTEST_SKIP() << why;
  hive_ = QString::fromStdString(disk) + QStringLiteral("/registry.reg");
  qputenv("QUILLORY_REGISTRY", hive_.toUtf8());
  const QByteArray old_text =
      "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Mervane\\Quillory]\n"
      "\"Database\"=\"/home/user/addresses/\"\n\"WndWidth\"=\"600\"\n";
  WriteHive(old_text);
  const std::string filler = testing::FillDisk(disk);
  {
    Registry reg;
    ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\Software\\Mervane\\"), true));
    reg.WriteInteger(QStringLiteral("Quillory"), QStringLiteral("WndWidth"), 640);
    EXPECT_EQ(ErrorOf([&] { reg.CloseKey(); }), "Failed to set data for 'WndWidth'");
  }
  EXPECT_EQ(HiveText(), old_text);
  EXPECT_EQ(QDir(QString::fromStdString(disk)).entryList(QDir::Files | QDir::Hidden),
            (QStringList{QStringLiteral("filler"), QStringLiteral("registry.reg")}));
  // With room again the same write goes through.
  ::unlink(filler.c_str());
  {
    Registry reg;
    ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\Software\\Mervane\\"), true));
    reg.WriteInteger(QStringLiteral("Quillory"), QStringLiteral("WndWidth"), 640);
    reg.CloseKey();
  }
  EXPECT_TRUE(HiveText().contains("\"WndWidth\"=\"640\""));
  EXPECT_TRUE(HiveText().contains("\"Database\"=\"/home/user/addresses/\""));
  testing::UnmountSmallDisk(disk);
}

// What is no settings file at all is refused at once, with a message that says why, and set
// aside like an unreadable file, except a device, which is not the user's file to move.
TEST_F(RegistryTest, OnlyARegularFileOfASaneSizeIsRead) {
  struct Case {
    const char* what;
    std::function<void(const QString&)> make;  // puts the thing at the hive's name
    const char* says;
    bool kept_aside;
  };
  const std::vector<Case> cases = {
      {"a FIFO (would block for a writer)",
       [](const QString& name) { ASSERT_EQ(::mkfifo(QFile::encodeName(name), 0600), 0); },
       "is not a regular file", true},
      {"a folder", [](const QString& name) { ASSERT_TRUE(QDir().mkpath(name)); },
       "is not a regular file", true},
      {"a file of 8 MB and a byte",
       [](const QString& name) {
         QFile file(name);
         ASSERT_TRUE(file.open(QIODevice::WriteOnly));
         file.write("REGEDIT4\n");
         ASSERT_TRUE(file.resize(8 * 1024 * 1024 + 1));
       },
       "is larger than 8 MB", true},
      {"/dev/zero (grows without end)", nullptr, "is not a regular file", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Registry::ForgetUnreadableReport();
    messages_.clear();
    QTemporaryDir dir;
    const QString name =
        c.make ? dir.filePath(QStringLiteral("registry.reg")) : QStringLiteral("/dev/zero");
    if (c.make) c.make(name);
    qputenv("QUILLORY_REGISTRY", name.toUtf8());
    Registry reg;
    // The key can be created only where a fresh settings file can take the thing's place.
    EXPECT_EQ(reg.OpenKey(QStringLiteral("\\Software\\Mervane\\"), true), c.kept_aside);
    EXPECT_EQ(reg.ReadInteger(QStringLiteral("Quillory"), QStringLiteral("WndWidth"), 600), 600);
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_TRUE(messages_[0].contains(name)) << messages_[0].toStdString();
    EXPECT_TRUE(messages_[0].contains(QString::fromLatin1(c.says))) << messages_[0].toStdString();
    const QStringList kept = QDir(dir.path())
                                 .entryList({QStringLiteral("registry.reg.unreadable-*")},
                                            QDir::AllEntries | QDir::System);
    if (c.kept_aside) {
      EXPECT_EQ(kept.size(), 1);
      EXPECT_TRUE(messages_[0].contains(QStringLiteral("has been kept as")));
      reg.WriteInteger(QStringLiteral("Quillory"), QStringLiteral("WndWidth"), 640);
      reg.CloseKey();
      EXPECT_TRUE(QFileInfo(name).isFile()) << "a fresh settings file takes its place";
    } else {
      EXPECT_TRUE(QFileInfo(name).exists()) << "left where it is";
      EXPECT_TRUE(messages_[0].contains(QStringLiteral("could not be moved aside")));
      EXPECT_EQ(ErrorOf([&] {
                  reg.WriteInteger(QStringLiteral("Quillory"), QStringLiteral("WndWidth"), 1);
                }),
                "Failed to create key Quillory");
    }
  }
  qputenv("QUILLORY_REGISTRY", hive_.toUtf8());
}

// quillory-table's first-run decides by its own reading whether the settings name a table
// folder; the program's store must read every such text the same way.
TEST_F(RegistryTest, ReadsTheStoredFolderAsTheToolDoes) {
  for (const testing::HiveCase& c : testing::DatabaseHiveCases()) {
    WriteHive(QByteArray::fromStdString(c.text));
    std::string read;
    try {
      Registry reg;
      reg.OpenKey(QStringLiteral("\\Software\\Mervane\\"), false);
      read = reg.ReadString(QStringLiteral("Quillory"), QStringLiteral("Database"),
                            QStringLiteral("<none>"))
                 .toStdString();
    } catch (const AppError&) {
      read = "<type 4>";  // "Invalid data type": a value of another type
    }
    // The store starts from an empty hive when the file is no hive (it sets it aside).
    const std::string expected = c.database == "<no hive>" ? "<none>" : c.database;
    EXPECT_EQ(read, expected) << c.what;
  }
}

}  // namespace
}  // namespace quillory

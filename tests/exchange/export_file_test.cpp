// An export into a file where things go wrong or are unusual: the export killed on its way (its
// temporary file is cleared by the next one, never while it still runs), a path that is a
// symbolic link (the file it names is written, the link stays), a replaced file's owner and
// permissions, a pipe or a folder as the target, a writable file in a folder the user cannot
// write (written in place, and only once the export is complete; the old text back when the
// disk is full).
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "data/ForeignWriteWatch.h"
#include "exchange/Exchange.h"
#include "support/SmallDisk.h"
#include "support/TestTable.h"

namespace quillory {
namespace {

using testing::TestEntry;

class ExportFileTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The children fork from this process: no watch thread may be caught half-way.
    ForeignWriteWatch::TurnOffInThisProcess();
  }
  void SetUp() override {
    table_ = testing::MakeTempFolder();
    std::vector<TestEntry> entries;
    for (int i = 0; i < 3000; ++i) entries.push_back({"Entry " + std::to_string(i), "Ann"});
    testing::WriteTestTable(table_, entries);
    records_.resize(entries.size());
    for (std::size_t i = 0; i < records_.size(); ++i) records_[i] = static_cast<std::uint32_t>(i);
    out_ = testing::MakeTempFolder();
  }

  bool Export(const std::string& path, const ExchangeProgress& progress = {}) {
    ExportOptions options;
    options.format = ExchangeFormat::kVCard;
    return ExportEntriesToFile(table_, records_, options, path, progress);
  }

  // Runs an export to `path` in a child, which calls `at_progress` at the second progress call
  // (part of the file written); returns the child's id.
  template <typename Function>
  pid_t ExportInChild(const std::string& path, Function at_progress) {
    const pid_t child = fork();
    if (child == 0) {
      int calls = 0;
      try {
        Export(path, [&](std::uint64_t, std::uint64_t) {
          if (++calls == 2) at_progress();
          return true;
        });
      } catch (...) {
        _exit(2);
      }
      _exit(0);
    }
    return child;
  }

  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    DIR* dir = opendir(out_.c_str());
    while (dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
  }

  static std::string Text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static void Write(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
  }
  static int Cards(const std::string& text) {
    int cards = 0;
    for (std::size_t at = text.find("BEGIN:VCARD"); at != std::string::npos;
         at = text.find("BEGIN:VCARD", at + 1)) {
      ++cards;
    }
    return cards;
  }

  std::string table_, out_;
  std::vector<std::uint32_t> records_;
};

TEST_F(ExportFileTest, TheNextExportClearsWhatAKilledOneLeft) {
  Write(out_ + "contacts.vcf", "old");
  Write(out_ + "contacts.vcf.backup", "the user's");  // like a temporary name, but not ours
  const pid_t child = ExportInChild(out_ + "contacts.vcf", [] { raise(SIGKILL); });
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  ASSERT_EQ(Names().size(), 3u) << "the killed export left its temporary file";
  EXPECT_EQ(Text(out_ + "contacts.vcf"), "old");

  ASSERT_TRUE(Export(out_ + "contacts.vcf"));
  EXPECT_EQ(Names(), (std::vector<std::string>{"contacts.vcf", "contacts.vcf.backup"}));
  EXPECT_EQ(Cards(Text(out_ + "contacts.vcf")), 3000);
}

TEST_F(ExportFileTest, AnExportStillRunningKeepsItsTemporaryFile) {
  int paused[2], go_on[2];
  ASSERT_EQ(pipe(paused), 0);
  ASSERT_EQ(pipe(go_on), 0);
  const pid_t child = ExportInChild(out_ + "contacts.vcf", [&] {
    char c = 'p';
    if (write(paused[1], &c, 1) != 1 || read(go_on[0], &c, 1) != 1) _exit(3);
  });
  char c;
  ASSERT_EQ(read(paused[0], &c, 1), 1);
  ASSERT_EQ(Names().size(), 1u) << "the running export has its temporary file";
  const std::string running = Names()[0];

  ASSERT_TRUE(Export(out_ + "contacts.vcf"));
  EXPECT_EQ(Names(), (std::vector<std::string>{running, "contacts.vcf"}));  // "." sorts first

  ASSERT_EQ(write(go_on[1], &c, 1), 1);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the paused export completes";
  EXPECT_EQ(Names(), std::vector<std::string>{"contacts.vcf"});
  EXPECT_EQ(Cards(Text(out_ + "contacts.vcf")), 3000);
  for (int fd : {paused[0], paused[1], go_on[0], go_on[1]}) close(fd);
}

TEST_F(ExportFileTest, ASymbolicLinkStaysAndTheFileItNamesIsWritten) {
  const std::string real = testing::MakeTempFolder();
  Write(real + "contacts.vcf", "old");
  struct Case {
    const char* link;
    std::string target;  // as the link holds it
    std::string written;
  };
  const std::vector<Case> cases = {
      {"absolute.vcf", real + "contacts.vcf", real + "contacts.vcf"},
      {"relative.vcf", "sub/../here.vcf", out_ + "here.vcf"},       // not there yet
      {"chain.vcf", out_ + "absolute.vcf", real + "contacts.vcf"},  // a link to a link
      {"dangling.vcf", real + "new.vcf", real + "new.vcf"}};        // names no file yet
  mkdir((out_ + "sub").c_str(), 0755);
  for (const Case& c : cases) ASSERT_EQ(symlink(c.target.c_str(), (out_ + c.link).c_str()), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link);
    remove(c.written.c_str());
    ASSERT_TRUE(Export(out_ + c.link));
    struct stat link {};
    ASSERT_EQ(lstat((out_ + c.link).c_str(), &link), 0);
    EXPECT_TRUE(S_ISLNK(link.st_mode)) << "the link was replaced";
    EXPECT_EQ(Cards(Text(c.written)), 3000);
  }
  EXPECT_EQ(Names(), (std::vector<std::string>{"absolute.vcf", "chain.vcf", "dangling.vcf",
                                               "here.vcf", "relative.vcf", "sub"}));
}

TEST_F(ExportFileTest, TheReplacedFileKeepsItsOwnerAndPermissions) {
  const std::string path = out_ + "contacts.vcf";
  Write(path, "old");
  ASSERT_EQ(chmod(path.c_str(), 0640), 0);
  const bool root = geteuid() == 0;  // an export by root over a user's file leaves it theirs
  if (root) {
    ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
  }
  ASSERT_TRUE(Export(path));
  struct stat info {};
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  if (root) {
    EXPECT_EQ(info.st_uid, 65534u);
  }
  EXPECT_EQ(Cards(Text(path)), 3000);
}

// A pipe (or a device) is written to, never replaced by a file; a folder is refused.
TEST_F(ExportFileTest, ATargetThatIsNoRegularFileIsWrittenAsItIs) {
  const std::string fifo = out_ + "pipe", got = out_ + "read.vcf";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const pid_t reader = fork();
  if (reader == 0) {
    std::ifstream in(fifo, std::ios::binary);
    std::ofstream(got, std::ios::binary) << in.rdbuf();
    _exit(0);
  }
  ASSERT_TRUE(Export(fifo));
  int status = 0;
  ASSERT_EQ(waitpid(reader, &status, 0), reader);
  struct stat info {};
  ASSERT_EQ(lstat(fifo.c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));
  EXPECT_EQ(Cards(Text(got)), 3000);
  EXPECT_EQ(Names(), (std::vector<std::string>{"pipe", "read.vcf"}));

  try {
    Export(table_);
    ADD_FAILURE() << "a folder was exported to";
  } catch (const std::exception& error) {
    EXPECT_EQ(std::string(error.what()), "Cannot write " + table_ + ": Is a directory");
  }
  EXPECT_EQ(testing::ReadTestTable(table_).size(), 3000u);
}

TEST_F(ExportFileTest, AWritableFileInAFolderThatIsNotIsWrittenInPlace) {
  // As root, which may write any folder, the export runs as nobody.
  const bool root = geteuid() == 0;
  const std::string path = out_ + "contacts.vcf";
  Write(path, std::string(500000, 'x'));  // longer than the export: the rest must go
  ASSERT_EQ(chmod(path.c_str(), 0666), 0);
  ASSERT_EQ(chmod(out_.c_str(), 0555), 0);
  ASSERT_EQ(chmod(table_.c_str(), 0755), 0);
  struct stat before {};
  ASSERT_EQ(stat(path.c_str(), &before), 0);

  // A stopped export leaves the file as it was; a whole one replaces its text.
  for (const bool stop : {true, false}) {
    SCOPED_TRACE(stop ? "stopped" : "whole");
    const pid_t child = fork();
    if (child == 0) {
      if (root && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(4);
      try {
        const bool done =
            Export(path, [&](std::uint64_t done, std::uint64_t) { return !stop || done == 0; });
        _exit(done == !stop ? 0 : 5);
      } catch (const std::exception& error) {
        fprintf(stderr, "%s\n", error.what());
        _exit(6);
      }
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    const std::string text = Text(path);
    if (stop) {
      EXPECT_EQ(text, std::string(500000, 'x'));
    } else {
      EXPECT_EQ(Cards(text), 3000);
      EXPECT_EQ(text.substr(text.size() - 11), "END:VCARD\r\n");
    }
  }
  struct stat after {};
  ASSERT_EQ(stat(path.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mode, before.st_mode);
  EXPECT_EQ(Names(), std::vector<std::string>{"contacts.vcf"});
  chmod(out_.c_str(), 0755);
}

// Written in place onto a full disk, the export fails with the reason and the old text is put
// back.
TEST_F(ExportFileTest, AnInPlaceWriteThatDoesNotFitPutsTheOldTextBack) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to mount a small file system";
  const pid_t child = fork();
  if (child == 0) {  // the mount lives in the child's own namespace
    std::string why;
    const std::string disk = testing::MountSmallDisk(256 << 10, &why);
    if (disk.empty()) {
      fprintf(stderr, "%s\n", why.c_str());
      _exit(9);
    }
    const std::string path = disk + "/contacts.vcf";
    const std::string old(100000, 'x');
    Write(path, old);
    if (chmod(path.c_str(), 0666) != 0 || chmod(disk.c_str(), 0555) != 0 ||
        chmod(table_.c_str(), 0755) != 0 || setgid(65534) != 0 || setuid(65534) != 0) {
      _exit(4);
    }
    try {
      Export(path);  // about 400 KB
      _exit(10);
    } catch (const std::exception& error) {
      const bool said =
          std::string(error.what()) == "Cannot write " + path + ": No space left on device";
      _exit(!said ? 11 : Text(path) != old ? 12 : 0);
    }
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

TEST_F(ExportFileTest, AFolderThatCannotBeWrittenWithoutTheFileIsRefused) {
  ASSERT_EQ(chmod(out_.c_str(), 0555), 0);
  ASSERT_EQ(chmod(table_.c_str(), 0755), 0);
  const pid_t child = fork();
  if (child == 0) {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(4);
    try {
      Export(out_ + "contacts.vcf");
    } catch (const std::exception& error) {
      _exit(std::string(error.what()) == "Cannot create " + out_ + "contacts.vcf: Permission denied"
                ? 0
                : 7);
    }
    _exit(8);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  chmod(out_.c_str(), 0755);
}

// An export whose target is the table it reads (typed in by hand, a link to it, another name of
// the same file) would rename the CSV or vCard text over the address book: it is refused, with
// the table as it was.
TEST_F(ExportFileTest, TheTableItselfIsNeverTheTarget) {
  const std::string table = table_ + "VESK.DBF";
  const std::string before = testing::FileBytes(table);
  ASSERT_EQ(symlink(table.c_str(), (out_ + "book.vcf").c_str()), 0);
  ASSERT_EQ(link(table.c_str(), (table_ + "second-name.dbf").c_str()), 0);
  for (const std::string& target : {table, out_ + "book.vcf", table_ + "second-name.dbf"}) {
    SCOPED_TRACE(target);
    std::string error;
    try {
      Export(target);
    } catch (const std::exception& e) {
      error = e.what();
    }
    EXPECT_EQ(error, "Cannot write " + target + ": it is the table the entries are exported from");
    EXPECT_TRUE(testing::FileBytes(table) == before) << "the table was changed";
  }
}

}  // namespace
}  // namespace quillory

// Two copies of the program on one folder: each sees what the other wrote, and an entry that one
// of them edits is locked for the other.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>

#include "data/Dataset.h"
#include "data/DbfTable.h"
#include "data/LetterQuery.h"
#include "data/TableIndex.h"
#include "support/Datasets.h"
#include "support/TestTable.h"

namespace quillory {
namespace {

using testing::ErrorOf;

// One running copy of the program after start-up and a click on a letter's tab.
struct Copy : testing::ProgramDatasets {
  explicit Copy(const std::string& folder, char letter = 'A') : ProgramDatasets(folder) {
    SelectInitial(query, LetterPattern(letter));
  }
};

// Runs body in a child process (another copy of the program) and returns its exit status:
// 0 when body returned, 2 when it met a locked record, 1 for any other error.
int InChild(const std::function<void()>& body) {
  const pid_t pid = fork();
  if (pid == 0) {
    int status = 0;
    try {
      body();
    } catch (const std::exception& e) {
      status = std::string(e.what()) == "Record locked by another user" ? 2 : 1;
      if (status == 1) fprintf(stderr, "child: %s\n", e.what());
    }
    _exit(status);
  }
  int status = -1;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
}

TEST(Sharing, AnotherProcessSeesAppendsUpdatesAndDeletes) {
  const std::string folder = testing::MakeTempFolder();
  testing::WriteTestTable(folder, {{"Adams"}, {"Baker"}});
  Copy mine(folder);
  ASSERT_EQ(EntryCountsText(mine.query, mine.table), "1 : 2 Entries");

  ASSERT_EQ(InChild([&] {
              Copy other(folder);
              other.Add("Archer");
              other.Add("Zed");
            }),
            0);
  // The table's count follows the file; the query sees the rows after a refresh.
  EXPECT_EQ(mine.table.RecordCount(), 4);
  EXPECT_EQ(mine.query.RecordCount(), 1);
  mine.query.Refresh();
  EXPECT_EQ(EntryCountsText(mine.query, mine.table), "2 : 4 Entries");

  // An update in place keeps size and count: the file's time tells.
  ASSERT_EQ(InChild([&] {
              Copy other(folder);
              other.query.Edit();
              other.query.FieldByName("NAME1").SetAsString("Bishop");
              other.query.Post();
            }),
            0);
  mine.query.Refresh();
  EXPECT_EQ(mine.query.RecordCount(), 1);
  EXPECT_EQ(mine.query.FieldByName("NAME1").AsString(), "Archer");
  SelectInitial(mine.query, LetterPattern('B'));
  EXPECT_EQ(mine.query.RecordCount(), 2);

  ASSERT_EQ(InChild([&] {
              Copy other(folder, 'Z');
              other.query.Delete();
            }),
            0);
  mine.table.Refresh();
  EXPECT_EQ(mine.table.RecordCount(), 3);
  SelectInitial(mine.query, LetterPattern('Z'));
  EXPECT_EQ(mine.query.RecordCount(), 0);
}

// Another copy's append tells nothing about what else it changed in place meanwhile.
TEST(Sharing, AnotherCopysDeleteIsSeenEvenWhenItAlsoAppended) {
  const std::string folder = testing::MakeTempFolder();
  testing::WriteTestTable(folder, {{"Adams"}, {"Allen"}, {"Baker"}});
  Copy mine(folder);
  ASSERT_EQ(EntryCountsText(mine.query, mine.table), "2 : 3 Entries");
  ASSERT_EQ(InChild([&] {
              Copy other(folder);
              other.query.Delete();  // Adams
              other.Add("Archer");
            }),
            0);
  mine.query.Refresh();
  EXPECT_EQ(EntryCountsText(mine.query, mine.table), "2 : 3 Entries");
  EXPECT_EQ(mine.query.FieldByName("NAME1").AsString(), "Allen");
}

// A result of the whole table follows the file, also when our own change comes right after
// another copy's append.
TEST(Sharing, OwnChangeAfterAnotherCopysAppendStillShowsThatAppend) {
  const std::string folder = testing::MakeTempFolder();
  testing::WriteTestTable(folder, {{"Adams"}, {"Baker"}});
  Query query("Query1");
  testing::OpenQuery1(query, folder);
  auto other_adds = [&](const std::string& name1) {
    ASSERT_EQ(InChild([&] { Copy(folder).Add(name1); }), 0);
  };

  query.Edit();
  other_adds("Carter");
  query.FieldByName("NAME2").SetAsString("Anne");
  query.Post();
  EXPECT_EQ(query.RecordCount(), 3);

  query.Edit();
  other_adds("Dent");
  query.Delete();
  EXPECT_EQ(query.RecordCount(), 3);
  EXPECT_EQ(testing::ReadTestTable(folder).size(), 3u);
}

// What another program does that size, count and time cannot show: it flags a record deleted
// in place (the flag at `offset`) and the file keeps the time it had. Run in a child process,
// as another program is one.
void FlagAndRestoreTime(const std::string& path, long offset, const timespec* times) {
  {
    std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
    file.seekp(offset);
    file.put('*');
  }
  if (utimensat(AT_FDCWD, path.c_str(), times, 0) != 0) throw std::runtime_error("utimensat");
}

// A file system that keeps whole seconds (FAT on a memory stick) gives another program's change
// in place the same size, count and time as before, if it comes within the same second.
TEST(Sharing, AChangeInPlaceWithinTheSameWholeSecondIsSeen) {
  const std::string folder = testing::MakeTempFolder();
  testing::WriteTestTable(folder, {{"Adams"}, {"Allen"}});
  Copy mine(folder);
  const std::string path = folder + "VESK.DBF";
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  const timespec second[2] = {{now.tv_sec - 1, 0}, {now.tv_sec - 1, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), second, 0), 0);
  mine.query.Refresh();
  ASSERT_EQ(EntryCountsText(mine.query, mine.table), "2 : 2 Entries");

  ASSERT_EQ(InChild([&] { FlagAndRestoreTime(path, 385, second); }), 0);  // Adams
  mine.query.Refresh();
  mine.table.Refresh();
  EXPECT_EQ(EntryCountsText(mine.query, mine.table), "1 : 1 Entries");
}

// A local file system stamps a change with the clock's coarse tick: another program's change in
// place within the tick of our reading leaves size, count and time as they were, so a reading
// taken that close to the file's time must not be trusted on the next Refresh.
TEST(Sharing, AChangeInPlaceWithinTheTickOfTheFileTimeIsSeen) {
  const std::string folder = testing::MakeTempFolder();
  testing::WriteTestTable(folder, {{"Adams"}, {"Allen"}});
  const std::string path = folder + "VESK.DBF";
  auto ns = [](const timespec& t) { return std::int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec; };
  // The reading must fall inside the tick: a few milliseconds after the file's time. A machine
  // too busy to open the table that quickly gets another try.
  for (int attempt = 1;; ++attempt) {
    timespec stamp{};
    clock_gettime(CLOCK_REALTIME, &stamp);
    stamp.tv_nsec = stamp.tv_nsec >= 2'000'000 ? stamp.tv_nsec - 1'000'000 : 1'000'001;
    const timespec times[2] = {stamp, stamp};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    Copy mine(folder);
    timespec read_by{};
    clock_gettime(CLOCK_REALTIME, &read_by);
    if (ns(read_by) - ns(stamp) > 10'000'000) {
      ASSERT_LT(attempt, 50) << "could not open the table within 10 ms of its file time";
      continue;
    }
    ASSERT_EQ(EntryCountsText(mine.query, mine.table), "2 : 2 Entries");
    ASSERT_EQ(InChild([&] { FlagAndRestoreTime(path, 385, times); }), 0);  // Adams
    mine.query.Refresh();
    mine.table.Refresh();
    EXPECT_EQ(EntryCountsText(mine.query, mine.table), "1 : 1 Entries");
    EXPECT_EQ(mine.query.FieldByName("NAME1").AsString(), "Allen");
    break;
  }
}

// The file's shared index, as both datasets of this process see it.
std::shared_ptr<TableIndex> IndexOf(const std::string& folder) {
  auto file = DbfTable::Open(folder + "VESK.DBF");
  return AcquireIndex(*file);
}

bool WatchActive(const TableIndex& index) { return index.watch && index.watch->Active(); }

// Our own changes and the refreshes after them (what Add, Amend and Delete Entry do) never read
// the whole file again, however close together they come; another program's change right after
// ours, within the same clock tick and with the file's time put back, is still seen.
TEST(Sharing, OwnChangesCostNoReadingButAnotherProgramsChangeInTheSameTickIsSeen) {
  const std::string folder = testing::MakeTempFolder();
  testing::WriteTestTable(folder, {{"Adams"}, {"Allen"}, {"Baker"}});
  Copy mine(folder);
  auto index = IndexOf(folder);
  if (!WatchActive(*index)) {
    // Every machine the tests are meant for (and CI) has it: there a missing watch is a fault.
    if (std::getenv("QUILLORY_NO_SKIP") != nullptr) FAIL() << "no write watch on this system";
    GTEST_SKIP() << "this system cannot watch the file's writers";
  }
  const std::uint64_t readings = index->readings;

  mine.Add("Archer");
  mine.query.Refresh();
  mine.table.Refresh();
  mine.query.Edit();
  mine.query.FieldByName("NAME1").SetAsString("Ashe");
  mine.query.Post();
  mine.query.Refresh();
  mine.query.Delete();
  mine.query.Refresh();
  mine.table.Refresh();
  SelectInitial(mine.query, LetterPattern('B'));
  SelectInitial(mine.query, LetterPattern('A'));
  EXPECT_EQ(EntryCountsText(mine.query, mine.table), "2 : 3 Entries");
  EXPECT_EQ(index->readings, readings);

  // Another program flags the first A entry deleted at once and puts the time back, as if the
  // same tick had stamped both our write and its own.
  struct stat st {};
  ASSERT_EQ(stat((folder + "VESK.DBF").c_str(), &st), 0);
  const timespec times[2] = {st.st_mtim, st.st_mtim};
  ASSERT_EQ(InChild([&] { FlagAndRestoreTime(folder + "VESK.DBF", 385, times); }), 0);
  mine.query.Refresh();
  mine.table.Refresh();
  EXPECT_EQ(EntryCountsText(mine.query, mine.table), "1 : 2 Entries");
  EXPECT_GT(index->readings, readings);
}

TEST(Sharing, TwoDatasetPairsInOneProcessSeeEachOthersChanges) {
  const std::string folder = testing::MakeTempFolder();
  testing::WriteTestTable(folder, {{"Adams"}});
  Copy first(folder);
  Copy second(folder);
  first.Add("Archer");
  EXPECT_EQ(second.table.RecordCount(), 2);
  second.query.Refresh();
  EXPECT_EQ(second.query.RecordCount(), 2);
  second.query.Delete();
  first.query.Refresh();
  EXPECT_EQ(EntryCountsText(first.query, first.table), "1 : 1 Entries");
}

TEST(Sharing, AppendsOfBothCopiesAreAllKept) {
  const std::string folder = testing::MakeTempFolder();
  testing::WriteTestTable(folder, {});
  Copy mine(folder);
  mine.Add("Mine 1");
  ASSERT_EQ(InChild([&] {
              Copy other(folder);
              for (int i = 0; i < 20; ++i) other.Add("Other " + std::to_string(i));
            }),
            0);
  // This copy has not refreshed: its append must still go after the other copy's records.
  mine.Add("Mine 2");
  const auto entries = testing::ReadTestTable(folder);
  ASSERT_EQ(entries.size(), 22u);
  EXPECT_EQ(entries.front().name1, "Mine 1");
  EXPECT_EQ(entries.back().name1, "Mine 2");
  EXPECT_EQ(mine.table.RecordCount(), 22);
}

TEST(Sharing, AppendsRacingFromTwoProcessesLoseNothing) {
  const std::string folder = testing::MakeTempFolder();
  testing::WriteTestTable(folder, {});
  const pid_t pid = fork();
  if (pid == 0) {
    int status = 0;
    try {
      Copy other(folder);
      for (int i = 0; i < 100; ++i) other.Add("Other");
    } catch (...) {
      status = 1;
    }
    _exit(status);
  }
  Copy mine(folder);
  for (int i = 0; i < 100; ++i) mine.Add("Mine");
  int status = -1;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(testing::ReadTestTable(folder).size(), 200u);
  mine.table.Refresh();
  EXPECT_EQ(mine.table.RecordCount(), 200);
}

TEST(Sharing, AnEditedRecordIsLockedForTheOtherCopy) {
  const std::string folder = testing::MakeTempFolder();
  testing::WriteTestTable(folder, {{"Adams"}, {"Allen"}});
  Copy mine(folder);
  mine.query.Edit();  // Adams, until posted or cancelled

  // Closing Table1's descriptor in this process must not drop Query1's lock.
  mine.table.Close();
  mine.table.Open();

  auto try_edit = [&](int row) {
    return InChild([&] {
      Copy other(folder);
      other.query.MoveTo(row);
      other.query.Edit();
    });
  };
  auto try_delete = [&](int row) {
    return InChild([&] {
      Copy other(folder);
      other.query.MoveTo(row);
      other.query.Delete();
    });
  };
  EXPECT_EQ(try_edit(0), 2);
  EXPECT_EQ(try_delete(0), 2);
  EXPECT_EQ(try_edit(1), 0);  // another record is free

  // A second dataset of the same process is kept out too.
  Copy second(folder);
  EXPECT_EQ(ErrorOf([&] { second.query.Edit(); }), "Record locked by another user");

  mine.query.FieldByName("NAME2").SetAsString("Anne");
  mine.query.Post();
  EXPECT_EQ(try_edit(0), 0);
  EXPECT_EQ(testing::ReadTestTable(folder)[0].name2, "Anne");

  mine.query.Edit();
  mine.query.Cancel();
  EXPECT_EQ(try_delete(0), 0);
  EXPECT_EQ(testing::ReadTestTable(folder).size(), 1u);
}

// A program that locks the whole file with a plain POSIX lock (as some office suites do while
// they hold a table) keeps our edits out too.
TEST(Sharing, AWholeFileLockOfAnotherProgramKeepsEditsOut) {
  const std::string folder = testing::MakeTempFolder();
  testing::WriteTestTable(folder, {{"Adams"}});
  int ready[2];
  int done[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(done), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    const int fd = open((folder + "VESK.DBF").c_str(), O_RDWR);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    const bool locked = fd >= 0 && fcntl(fd, F_SETLK, &lock) == 0;
    char c = locked ? 'y' : 'n';
    (void)!write(ready[1], &c, 1);
    (void)!read(done[0], &c, 1);
    _exit(0);
  }
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  ASSERT_EQ(c, 'y');
  Copy mine(folder);
  EXPECT_EQ(ErrorOf([&] { mine.query.Edit(); }), "Record locked by another user");
  (void)!write(done[1], &c, 1);
  waitpid(pid, nullptr, 0);
  mine.query.Edit();
  EXPECT_EQ(mine.query.State(), DatasetState::kEdit);
}

}  // namespace
}  // namespace quillory

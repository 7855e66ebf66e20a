// Undo Delete brings back exactly the entry this program deleted, or nothing: not a live record,
// not a record that changed since, not one a pack took out of the table, and what it brings back
// is on the disk when it says so.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "data/DbfTable.h"
#include "data/DeletedEntries.h"
#include "support/EndOfFileReader.h"
#include "support/TestTable.h"
#include "support/WriteRecorder.h"

namespace quillory {
namespace {

constexpr off_t kHeader = 385;
constexpr off_t kRecord = 641;

void Poke(const std::string& path, off_t offset, const std::string& bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), offset), static_cast<ssize_t>(bytes.size()));
  ::close(fd);
}

std::string Le32(std::uint32_t v) {
  return {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
          static_cast<char>(v >> 24)};
}

// Only a deleted record is an entry to bring back.
TEST(UndoDelete, OnlyADeletedRecordIsRemembered) {
  const std::string folder = testing::MakeTempFolder();
  testing::WriteTestTable(folder, {{"Adams"}, {"Baker"}});
  DbfTable::Open(folder + "VESK.DBF")->DeleteRecord(1);
  EXPECT_FALSE(ReadDeletedEntry(folder, 0).has_value()) << "a live record";
  EXPECT_FALSE(ReadDeletedEntry(folder, 2).has_value()) << "beyond the count";
  EXPECT_FALSE(ReadDeletedEntry(folder, -1).has_value());
  const std::optional<DeletedEntry> baker = ReadDeletedEntry(folder, 1);
  ASSERT_TRUE(baker.has_value());
  EXPECT_EQ(baker->bytes.substr(0, 6), "*Baker");
}

// A record that is no longer the one deleted is left exactly as it is.
TEST(UndoDelete, ARecordThatChangedSinceTheDeleteIsLeftAlone) {
  struct Case {
    const char* what;
    std::function<void(const std::string& path)> change;
  };
  const Case cases[] = {
      {"brought back already", [](const std::string& p) { Poke(p, kHeader + kRecord, " "); }},
      {"written over by another program, still deleted",
       [](const std::string& p) { Poke(p, kHeader + kRecord + 1, "Booker"); }},
      {"packed out of the table, its bytes left after the new end",
       [](const std::string& p) { Poke(p, 4, Le32(1)); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string folder = testing::MakeTempFolder();
    testing::WriteTestTable(folder, {{"Adams"}, {"Baker"}});
    const std::string path = folder + "VESK.DBF";
    DbfTable::Open(path)->DeleteRecord(1);
    const std::optional<DeletedEntry> baker = ReadDeletedEntry(folder, 1);
    ASSERT_TRUE(baker.has_value());
    c.change(path);
    const std::string before = testing::FileBytes(path);
    EXPECT_EQ(RestoreDeletedEntry(*baker), RestoreOutcome::kChanged);
    EXPECT_TRUE(testing::FileBytes(path) == before) << "the file was changed";
  }
}

// The flag is on the disk before the restore returns: the write is followed by a flush.
TEST(UndoDelete, TheRestoredFlagIsFlushedBeforeItReturns) {
  const std::string folder = testing::MakeTempFolder();
  testing::WriteTestTable(folder, {{"Adams"}, {"Baker"}});
  DbfTable::Open(folder + "VESK.DBF")->DeleteRecord(0);
  const std::optional<DeletedEntry> adams = ReadDeletedEntry(folder, 0);
  ASSERT_TRUE(adams.has_value());
  testing::WriteRecorder recorder;
  ASSERT_EQ(RestoreDeletedEntry(*adams), RestoreOutcome::kRestored);
  ASSERT_FALSE(recorder.ops.empty());
  EXPECT_EQ(recorder.ops.back().kind, 'S') << "a write after the last flush";
  bool flag_written = false;
  for (const auto& op : recorder.ops) {
    flag_written |= op.kind == 'W' && op.offset == kHeader && op.data == " ";
  }
  EXPECT_TRUE(flag_written);
  EXPECT_EQ(testing::EndOfFileReader::LiveRecordsOf(folder + "VESK.DBF").size(), 2u);
}

// Another program packs the table and puts the record back, again and again, each time under a
// lock over the whole lock area (as xBase programs pack), while Undo Delete tries to bring the
// record back. The count it goes by must be the one it reads under the record's lock: a count
// read before the lock may be from before a pack, and the restore would then "succeed" on a
// record that is no longer in the table.
TEST(UndoDelete, ThePackOfAnotherProgramIsSeenUnderTheRecordLock) {
  const std::string folder = testing::MakeTempFolder();
  testing::WriteTestTable(folder, {{"Adams"}, {"Baker"}});
  const std::string path = folder + "VESK.DBF";
  DbfTable::Open(path)->DeleteRecord(1);
  const std::optional<DeletedEntry> baker = ReadDeletedEntry(folder, 1);
  ASSERT_TRUE(baker.has_value());

  int stop[2], result[2];
  ASSERT_EQ(pipe(stop), 0);
  ASSERT_EQ(pipe(result), 0);
  const pid_t packer = fork();
  ASSERT_GE(packer, 0);
  if (packer == 0) {
    // Toggles the count between 2 (record 1 in the table, deleted) and 1 (packed out, its bytes
    // left after the end); a restore that cleared the flag while the count was 1 is a fault.
    close(stop[1]);
    close(result[0]);
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    long faults = 0, packs = 0;
    for (bool packed = false;; packed = !packed) {
      pollfd done{stop[0], POLLIN, 0};
      if (poll(&done, 1, 0) > 0) break;
      struct flock lock {};
      lock.l_type = F_WRLCK;
      lock.l_whence = SEEK_SET;
      lock.l_start = 1'000'000'000;
      lock.l_len = 100;
      if (fcntl(fd, F_OFD_SETLKW, &lock) != 0) _exit(2);
      char flag = 0;
      if (::pread(fd, &flag, 1, kHeader + kRecord) != 1) _exit(3);
      if (flag == ' ') {
        faults += packed;
        if (::pwrite(fd, "*", 1, kHeader + kRecord) != 1) _exit(3);
      }
      const std::string count = Le32(packed ? 2 : 1);
      if (::pwrite(fd, count.data(), 4, 4) != 4) _exit(3);
      ++packs;
      lock.l_type = F_UNLCK;
      fcntl(fd, F_OFD_SETLK, &lock);
      usleep(20);
    }
    const std::string report = std::to_string(faults) + " " + std::to_string(packs);
    _exit(::write(result[1], report.data(), report.size()) > 0 ? 0 : 4);
  }
  close(stop[0]);
  close(result[1]);
  int restored = 0, changed = 0;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  while (std::chrono::steady_clock::now() < until) {
    switch (RestoreDeletedEntry(*baker)) {
      case RestoreOutcome::kRestored:
        ++restored;
        break;
      case RestoreOutcome::kChanged:
        ++changed;
        break;
      case RestoreOutcome::kLocked:
        break;
    }
  }
  close(stop[1]);
  int status = 0;
  ASSERT_EQ(waitpid(packer, &status, 0), packer);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  char report[64] = {};
  ASSERT_GT(read(result[0], report, sizeof report - 1), 0);
  long faults = 0, packs = 0;
  ASSERT_EQ(std::sscanf(report, "%ld %ld", &faults, &packs), 2);
  EXPECT_EQ(faults, 0) << "restores on a record packed out of the table, reported as done";
  EXPECT_GT(restored, 0);
  EXPECT_GT(changed, 0);
  std::printf("%d restores, %d refused, over %ld packs and unpacks\n", restored, changed, packs);
}

}  // namespace
}  // namespace quillory

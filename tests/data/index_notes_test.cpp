// What the first-letter index is told of our own writes, and what it notices without being told:
// either way it must end as a fresh reading of the file would make it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "data/DbfTable.h"
#include "data/DeletedEntries.h"
#include "data/TableIndex.h"
#include "support/Datasets.h"
#include "support/TestTable.h"

namespace quillory {
namespace {

// The index a first reading of the file makes.
void ExpectLikeAFreshReading(const TableIndex& index, DbfTable& file) {
  TableIndex fresh;
  SyncIndex(fresh, file);
  EXPECT_EQ(index.live, fresh.live);
  EXPECT_EQ(index.keys, fresh.keys);
  EXPECT_EQ(index.live_before_block, fresh.live_before_block);
  for (int key = 0; key < 256; ++key) EXPECT_EQ(index.by_key[key], fresh.by_key[key]) << key;
}

// An append told to the index may hold records flagged deleted (a batch whose fill gives some):
// those are neither listed nor counted, and the block counts after them stay right, here
// across the boundary of a block.
TEST(IndexNotes, AnAppendOfDeletedRecordsIsNotCountedLive) {
  const std::string folder = testing::MakeTempFolder();
  std::vector<testing::TestEntry> entries(TableIndex::kRankBlock - 2, {"Adams"});
  testing::WriteTestTable(folder, entries);
  auto file = DbfTable::Open(folder + "VESK.DBF");
  const std::shared_ptr<TableIndex> index = AcquireIndex(*file);
  std::vector<std::string> records;
  for (const char* name : {" Baker", "*Cole", "*Dunn", " Ellis", "*Ford"}) {
    std::string record(file->Layout().record_length, ' ');
    record.replace(0, std::string(name).size(), name);
    records.push_back(record);
  }
  std::size_t next = 0;
  const std::uint32_t first = file->AppendRecords([&](std::string& record) {
    if (next == records.size()) return false;
    record = records[next++];
    return true;
  });
  index->NoteAppended(*file, first, records.data(), static_cast<std::uint32_t>(records.size()));
  EXPECT_EQ(index->live, TableIndex::kRankBlock - 2 + 2);
  EXPECT_EQ(index->PositionOfLive(first + 1), -1) << "a deleted record has no position";
  EXPECT_EQ(index->LiveRecordAt(TableIndex::kRankBlock - 1), first + 3);
  ExpectLikeAFreshReading(*index, *file);
}

// Undo Delete writes through a table of its own and does not tell the index. When that write
// leaves size, count and file time as they were (a write within the same tick of the file's
// clock; here the time is put back to make it so), only the count of this process's writes
// tells the index that the file changed: once refreshed, both datasets must show the entry
// again all the same.
TEST(IndexNotes, AnUntoldWriteOfThisProcessIsNoticed) {
  const std::string folder = testing::MakeTempFolder();
  testing::WriteTestTable(folder, {{"Adams"}, {"Baker"}, {"Cole"}});
  const std::string path = folder + "VESK.DBF";
  testing::ProgramDatasets program(folder);
  program.query.MoveTo(1);
  program.query.Delete();
  ASSERT_EQ(program.table.RecordCount(), 2);
  struct stat after_delete {};
  ASSERT_EQ(::stat(path.c_str(), &after_delete), 0);
  const std::optional<DeletedEntry> baker = ReadDeletedEntry(folder, 1);
  ASSERT_TRUE(baker.has_value());
  ASSERT_EQ(RestoreDeletedEntry(*baker), RestoreOutcome::kRestored);
  const timespec times[2] = {after_delete.st_atim, after_delete.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  // As the Undo Delete command does after the restore.
  program.query.Refresh();
  program.table.Refresh();
  EXPECT_EQ(program.table.RecordCount(), 3) << "the restored entry is not counted";
  EXPECT_EQ(testing::Name1s(program.query), (std::vector<std::string>{"Adams", "Baker", "Cole"}));
}

}  // namespace
}  // namespace quillory

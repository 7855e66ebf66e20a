// The order of an append's writes and flushes, and a failed append giving the file back: what
// keeps a cut-short append invisible to every kind of reader.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "data/AppError.h"
#include "data/DbfTable.h"
#include "data/TableFile.h"
#include "support/Datasets.h"
#include "support/EndOfFileReader.h"
#include "support/SmallDisk.h"
#include "support/TestTable.h"
#include "support/WriteRecorder.h"

namespace quillory {
namespace {

constexpr std::uint64_t kHeader = 385;  // the eleven fields' header
constexpr std::uint64_t kRecord = 641;

using testing::FileBytes;

using Recorder = testing::WriteRecorder;

// One entry appended through Query1 as the entry dialog stores it: the record goes out flagged
// deleted with a new 0x1A and is flushed before the header's count, the count is flushed before
// the flag that makes it live, and the flag before the call returns. A batch of three, as the
// import appends: the records (the first flagged 0x1A, so that a reader to the end of the file
// stops there) are flushed before the note of the batch, the note before the first record's
// flag, the flag before the count, and the note is cut off last. Any other order, or a flush
// left out, fails here.
TEST(AppendOrder, RecordsThenCountThenFlagsEachFlushed) {
  const std::string folder = testing::MakeTempFolder();
  testing::WriteTestTable(folder, {{"One"}, {"Two"}});
  testing::ProgramDatasets datasets(folder);
  {
    Recorder recorder;
    datasets.Add("Three");
    const std::uint64_t start = kHeader + 2 * kRecord;
    ASSERT_EQ(recorder.Steps(),
              (std::vector<std::string>{"W " + std::to_string(start) + " 642", "S", "W 1 7", "S",
                                        "W " + std::to_string(start) + " 1", "S"}));
    const std::string& records = recorder.ops[0].data;
    EXPECT_EQ(records[0], '*') << "a new record is written deleted";
    EXPECT_EQ(records.substr(1, 5), "Three");
    EXPECT_EQ(records.back(), '\x1A');
    EXPECT_EQ(recorder.ops[2].data.substr(3), std::string("\x03\0\0\0", 4)) << "the new count";
    EXPECT_EQ(recorder.ops[4].data, " ");
  }
  {
    Recorder recorder;
    int left = 3;
    AppendEntries(folder, [&](std::array<std::string, kEntryFieldCount>& values) {
      values[0] = "Batch " + std::to_string(left);
      return left-- > 0;
    });
    const std::uint64_t start = kHeader + 3 * kRecord;
    const std::uint64_t end = start + 3 * kRecord;  // the batch's 0x1A
    ASSERT_EQ(recorder.Steps(),
              (std::vector<std::string>{
                  "W " + std::to_string(end + 1) + " 32",
                  "W " + std::to_string(start) + " " + std::to_string(3 * kRecord + 1), "S",
                  "W " + std::to_string(end + 1) + " 32", "S", "W " + std::to_string(start) + " 1",
                  "S", "W 1 7", "S", "T " + std::to_string(end + 1), "S"}));
    const std::string& records = recorder.ops[1].data;
    EXPECT_EQ(records[0], '\x1A') << "the first record hides the batch from readers to the end";
    EXPECT_EQ(records[kRecord], ' ');
    EXPECT_EQ(records[2 * kRecord], ' ');
    EXPECT_EQ(records.back(), '\x1A');
    const std::string note = "QBATCH01" + std::string("\x03\0\0\0\x03\0\0\0 ", 9);
    EXPECT_EQ(recorder.ops[0].data.substr(0, 18), note + '\0') << "three from 3, under way";
    EXPECT_EQ(recorder.ops[3].data.substr(0, 18), note + '\1') << "all on the disk";
    EXPECT_EQ(recorder.ops[5].data, " ");
    EXPECT_EQ(recorder.ops[7].data.substr(3), std::string("\x06\0\0\0", 4));
  }
  EXPECT_EQ(testing::EndOfFileReader::LiveRecordsOf(folder + "VESK.DBF").size(), 6u);
  EXPECT_EQ(testing::ReadTestTable(folder).size(), 6u);
  EXPECT_EQ(FileBytes(folder + "VESK.DBF").size(), kHeader + 6 * kRecord + 1) << "no note left";
}

// A batch cut short after any of its writes, then opened: the open makes the file byte for byte
// what it was before the append (when no reader could see the batch yet) or what the append
// would have made of it (once its first record's flag was written), the note gone either way.
// Opening for reading only changes nothing. An append through a table opened before the cut
// finishes the batch first, so that its own records do not land behind a 0x1A that hides them.
TEST(AppendOrder, AnOpenFinishesOrTakesBackABatchCutShort) {
  const std::string folder = testing::MakeTempFolder();
  testing::WriteTestTable(folder, {{"One"}, {"Two"}});
  const std::string path = folder + "VESK.DBF";
  const std::string before = FileBytes(path);
  std::vector<testing::WriteOp> ops;
  {
    Recorder recorder;
    int left = 4;
    AppendEntries(folder, [&](std::array<std::string, kEntryFieldCount>& values) {
      values[0] = "Batch " + std::to_string(left);
      return left-- > 0;
    });
    ops = recorder.ops;
  }
  const std::string after = FileBytes(path);
  const std::string probe_folder = testing::MakeTempFolder();
  const std::string probe = probe_folder + "VESK.DBF";
  int finished = 0, taken_back = 0;
  for (std::size_t cut = 0; cut <= ops.size(); ++cut) {
    SCOPED_TRACE("cut after " + std::to_string(cut) + " of the append's steps");
    std::string bytes = before;
    for (std::size_t i = 0; i < cut; ++i) {
      const testing::WriteOp& op = ops[i];
      if (op.kind == 'T') bytes.resize(op.offset);
      if (op.kind != 'W') continue;
      if (bytes.size() < op.offset + op.data.size()) bytes.resize(op.offset + op.data.size());
      bytes.replace(op.offset, op.data.size(), op.data);
    }
    std::ofstream(probe, std::ios::binary | std::ios::trunc) << bytes;
    // Read-only: nothing can be changed, and the count decides what shows.
    ASSERT_EQ(::chmod(probe.c_str(), 0444), 0);
    if (::geteuid() != 0) {
      DbfTable::Open(probe);
      EXPECT_TRUE(FileBytes(probe) == bytes);
    }
    ASSERT_EQ(::chmod(probe.c_str(), 0644), 0);
    DbfTable::Open(probe);
    const std::string opened = FileBytes(probe);
    ASSERT_TRUE(opened == before || opened == after) << opened.size() << " bytes";
    (opened == after ? finished : taken_back) += 1;
    const std::size_t start = kHeader + 2 * kRecord;
    EXPECT_EQ(opened == after, bytes.size() > start && bytes[start] == ' ')
        << "finished exactly when the first record's flag was written";
  }
  EXPECT_GT(finished, 1);
  EXPECT_GT(taken_back, 1);

  // Cut after the first record's flag, before the count: an append through a table opened
  // before the cut finishes the batch first, or its record would go over the batch.
  std::size_t cut = 0;
  for (int flushes = 0; flushes < 3; ++cut) flushes += ops[cut].kind == 'S';
  std::ofstream(probe, std::ios::binary | std::ios::trunc) << before;
  auto table = DbfTable::Open(probe);
  std::string bytes = before;
  for (std::size_t i = 0; i < cut; ++i) {
    if (ops[i].kind != 'W') continue;
    if (bytes.size() < ops[i].offset + ops[i].data.size())
      bytes.resize(ops[i].offset + ops[i].data.size());
    bytes.replace(ops[i].offset, ops[i].data.size(), ops[i].data);
  }
  {
    std::fstream in_place(probe, std::ios::binary | std::ios::in | std::ios::out);
    in_place << bytes;
  }
  ASSERT_EQ(testing::EndOfFileReader::LiveRecordsOf(probe).size(), 6u) << "not the state meant";
  ASSERT_EQ(bytes.substr(4, 4), before.substr(4, 4)) << "not the state meant";
  table->Probe();
  bool given = false;
  table->AppendRecords([&](std::string& record) {
    if (given) return false;
    record.replace(1, 5, "Later");
    return given = true;
  });
  EXPECT_EQ(testing::EndOfFileReader::LiveRecordsOf(probe).size(), 7u);
  EXPECT_EQ(testing::ReadTestTable(probe_folder).size(), 7u);
}

// An open while another table of the file is in the middle of a batch (as the window's datasets
// open while File, Import appends on its worker) leaves the batch to its appender: the append
// lock tells a batch under way from one a kill left behind.
TEST(AppendOrder, AnOpenDuringAnAppendLeavesItsBatchAlone) {
  const std::string folder = testing::MakeTempFolder();
  testing::WriteTestTable(folder, {{"One"}});
  const std::string path = folder + "VESK.DBF";
  int rows = 0;
  AppendEntries(folder, [&](std::array<std::string, kEntryFieldCount>& values) {
    if (rows == 3000) {  // past the first megabyte of records, whose note is in the file
      EXPECT_EQ(DbfTable::Open(path)->RecordCount(), 1u);
      EXPECT_EQ(testing::ReadTestTable(folder).size(), 1u);
    }
    values[0] = "Row " + std::to_string(rows);
    return ++rows <= 5000;
  });
  const std::vector<testing::TestEntry> all = testing::ReadTestTable(folder);
  ASSERT_EQ(all.size(), 5001u);
  EXPECT_EQ(all[2000].name1, "Row 1999");
  EXPECT_EQ(testing::EndOfFileReader::LiveRecordsOf(path).size(), 5001u);
}

// A failed append leaves the file byte for byte as it was: no uncounted records after the
// count for readers that read to the end of the file, no disk space kept. The bytes that stood
// after the last record (here some an older program left behind) come back too.
TEST(AppendOrder, AFailedAppendGivesTheFileBackAsItWas) {
  const std::string folder = testing::MakeTempFolder();
  testing::WriteTestTable(folder, {{"Keep"}});
  const std::string path = folder + "VESK.DBF";
  {
    std::ofstream junk(path, std::ios::binary | std::ios::app);
    junk << std::string(700, 'j');
  }
  const std::string before = FileBytes(path);
  int calls = 0;
  EXPECT_EQ(testing::ErrorOf([&] {
              AppendEntries(folder, [&](std::array<std::string, kEntryFieldCount>& values) {
                // Past the first megabyte batch, so that records are already written.
                if (++calls == 2000) throw AppError("row 2000: bad");
                values[0] = "New";
                return true;
              });
            }),
            "row 2000: bad");
  EXPECT_TRUE(FileBytes(path) == before)
      << FileBytes(path).size() << " bytes, not " << before.size();
}

// The same on a real full disk: the write fails part-way ("No space left on device"), the
// error reaches the caller, and the file and the disk are as they were.
TEST(AppendOrder, AFullDiskAppendsNothingAndKeepsNoSpace) {
  std::string why;
  const std::string disk = testing::MountSmallDisk(256 * 1024, &why);
  if (disk.empty()) GTEST_SKIP() << why;
  const std::string folder = disk + "/";
  testing::WriteTestTable(folder, {{"Keep"}, {"Also"}});
  const std::string path = folder + "VESK.DBF";
  const std::string before = FileBytes(path);
  const std::string filler = testing::FillDisk(disk);
  const auto room = static_cast<off_t>(FileBytes(filler).size() - 20 * kRecord);
  ASSERT_EQ(::truncate(filler.c_str(), room), 0);
  int rows = 0;
  const std::string error = testing::ErrorOf([&] {
    AppendEntries(folder, [&](std::array<std::string, kEntryFieldCount>& values) {
      values[0] = "Row " + std::to_string(rows);
      return ++rows <= 400;
    });
  });
  EXPECT_EQ(error, "Cannot write table " + path + ": No space left on device");
  EXPECT_TRUE(FileBytes(path) == before)
      << FileBytes(path).size() << " bytes, not " << before.size();
  EXPECT_EQ(testing::EndOfFileReader::LiveRecordsOf(path).size(), 2u);
  // The space the failed append took is free again: the same rows fit once the filler is gone.
  ::unlink(filler.c_str());
  rows = 0;
  AppendEntries(folder, [&](std::array<std::string, kEntryFieldCount>& values) {
    values[0] = "Row " + std::to_string(rows);
    return ++rows <= 200;
  });
  EXPECT_EQ(testing::ReadTestTable(folder).size(), 202u);
  testing::UnmountSmallDisk(disk);
}

}  // namespace
}  // namespace quillory

// The order of an append's writes and flushes, and a failed append giving the file back: what
// keeps a cut-short append invisible to every kind of reader.
#include <gtest/gtest.h>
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

// One entry appended through Query1 as the entry dialog stores it, and a batch of three as the
// import appends: the records go out flagged deleted with a new 0x1A and are flushed before the
// header's count, the count is flushed before the flags that make the records live, and the
// flags are flushed before the call returns. Any other order, or a flush left out, fails here.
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
    std::vector<std::string> expected = {
        "W " + std::to_string(start) + " " + std::to_string(3 * kRecord + 1), "S", "W 1 7", "S"};
    for (int i = 0; i < 3; ++i)
      expected.push_back("W " + std::to_string(start + i * kRecord) + " 1");
    expected.push_back("S");
    ASSERT_EQ(recorder.Steps(), expected);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(recorder.ops[0].data[i * kRecord], '*') << i;
    EXPECT_EQ(recorder.ops[2].data.substr(3), std::string("\x06\0\0\0", 4));
  }
  EXPECT_EQ(testing::EndOfFileReader::LiveRecordsOf(folder + "VESK.DBF").size(), 6u);
  EXPECT_EQ(testing::ReadTestTable(folder).size(), 6u);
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

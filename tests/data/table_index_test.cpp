// The first-letter index after many of our own changes: each letter's rows and the whole
// table's rows by position are what a fresh reading of the file's bytes gives, without the
// index ever reading the file again.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <tuple>

#include "data/CodePage.h"
#include "data/Dataset.h"
#include "data/DbfTable.h"
#include "data/LetterQuery.h"
#include "data/TableFile.h"
#include "data/TableIndex.h"
#include "support/Datasets.h"
#include "support/TestTable.h"

namespace quillory {
namespace {

constexpr const char* kNames[] = {
    "Adams",   "avery",  "\xC1lvarez", "Baker", "bell",      "\xC9mile", "Zed",   "\x9Fvonne",
    "\xFFves", "3M Ltd", " Anna",      "",      "M\xFCller", "mason",    "Young", "\xD8ster"};

constexpr const char* kChristianNames[] = {"", "anne", "Anne", "\xC9mile", "Bo", "  Cy"};

// The file read byte by byte, apart from the engine's reading: every live record in file order
// and in name order, and those of each letter (by the first byte of NAME1, the record's first
// field, folded as the letter tabs fold it) in name order: NAME1, NAME2 (trailing blanks cut,
// folded as the letter query folds), then the record number.
struct FileRows {
  std::vector<long long> live;
  std::vector<long long> by_name;
  std::array<std::vector<long long>, 26> letters;
};

FileRows ReadFileRows(const std::string& path) {
  const std::string bytes = testing::FileBytes(path);
  auto u = [&](std::size_t at, int width) {
    std::uint32_t v = 0;
    for (int i = width - 1; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(bytes[at + i]);
    return v;
  };
  auto folded = [&](std::size_t at, std::size_t width) {
    std::string value = bytes.substr(at, width);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\0')) value.pop_back();
    for (char& c : value) c = static_cast<char>(FoldByte(static_cast<std::uint8_t>(c), true));
    return value;
  };
  const std::uint32_t count = u(4, 4), header = u(8, 2), length = u(10, 2);
  FileRows rows;
  std::vector<std::tuple<std::string, std::string, long long>> names;
  for (std::uint32_t n = 0; n < count; ++n) {
    const std::size_t at = header + std::size_t(n) * length;
    if (bytes[at] == '*') continue;
    rows.live.push_back(n);
    names.emplace_back(folded(at + 1, 50), folded(at + 51, 50), n);
  }
  std::sort(names.begin(), names.end());
  for (const auto& [name1, name2, n] : names) {
    rows.by_name.push_back(n);
    const std::uint8_t key = name1.empty() ? ' ' : static_cast<std::uint8_t>(name1[0]);
    if (key >= 'A' && key <= 'Z') rows.letters[key - 'A'].push_back(n);
  }
  return rows;
}

std::vector<long long> RecordNumbers(const Dataset& dataset) {
  std::vector<long long> numbers;
  for (int row = 0; row < dataset.RecordCount(); ++row)
    numbers.push_back(dataset.RecordNumber(row));
  return numbers;
}

// Names that repeat (so that the record number decides), Christian names that differ in case
// and accents only, amends of either that move a record within its letter or to another.
TEST(TableIndex, StaysInStepWithOwnAppendsAmendsAndDeletesAcrossManyBlocks) {
  const std::string folder = testing::MakeTempFolder();
  std::vector<testing::TestEntry> entries;
  for (int i = 0; i < 9000; ++i) {
    entries.push_back({kNames[(i * 7) % std::size(kNames)],
                       kChristianNames[(i * 5) % std::size(kChristianNames)]});
  }
  testing::WriteTestTable(folder, entries);
  const std::string path = folder + "VESK.DBF";
  testing::ProgramDatasets program(folder);
  Query& query = program.query;
  auto file = DbfTable::Open(path);
  const std::shared_ptr<TableIndex> index = AcquireIndex(*file);
  const std::uint64_t readings = index->readings;

  auto check = [&](const char* when) {
    SCOPED_TRACE(when);
    const FileRows expected = ReadFileRows(path);
    program.table.Refresh();
    EXPECT_EQ(RecordNumbers(program.table), expected.live);
    Query whole("Query1");
    testing::OpenQuery1(whole, folder);
    EXPECT_EQ(RecordNumbers(whole), expected.by_name);
    for (int row : {0, 1, whole.RecordCount() / 2, whole.RecordCount() - 1}) {
      EXPECT_EQ(whole.RowOfRecord(whole.RecordNumber(row)), row);
    }
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
      SelectInitial(query, LetterPattern(letter));
      ASSERT_EQ(RecordNumbers(query), expected.letters[letter - 'A']) << letter;
    }
  };
  check("after opening");

  std::mt19937 random(17);
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  for (int step = 0; step < 180; ++step) {
    SelectInitial(query, LetterPattern(static_cast<char>('A' + pick(26))));
    const int what = pick(3);
    if (what == 0 || query.RecordCount() == 0) {
      program.Add(kNames[pick(std::size(kNames))]);
    } else {
      query.MoveTo(pick(query.RecordCount()));
      if (what == 1) {
        query.Edit();
        if (pick(2) == 0) {
          query.FieldByName("NAME1").SetAsString(kNames[pick(std::size(kNames))]);
        } else {
          query.FieldByName("NAME2").SetAsString(kChristianNames[pick(std::size(kChristianNames))]);
        }
        query.Post();
      } else {
        query.Delete();
      }
    }
    if (step % 45 == 44) check("after a run of changes");
  }
  // The whole table's rows from positions near the blocks' edges, and back from records.
  const FileRows expected = ReadFileRows(path);
  Table& table = program.table;
  for (int row : {0, 4094, 4095, 4096, 4097, 8191, 8192, table.RecordCount() - 1}) {
    if (row >= table.RecordCount()) continue;
    EXPECT_EQ(table.RecordNumber(row), expected.live[row]) << row;
    EXPECT_EQ(index->PositionOfLive(static_cast<std::uint32_t>(expected.live[row])), row);
  }
  if (index->watch && index->watch->Active()) {
    EXPECT_EQ(index->readings, readings);
  }
}

// A table large enough that its reading runs on several threads and sorts in many buckets:
// long names that agree beyond the sort keys' first bytes and differ only in their Christian
// names or not at all (the record number decides), accents, blanks, deleted records; the whole
// table and each letter come as the plain rule orders them.
TEST(TableIndex, ALargeTableReadOnSeveralThreadsComesInNameOrder) {
  const std::string folder = testing::MakeTempFolder();
  CreateEntryTable(folder);
  constexpr const char* kLong[] = {"Featherstonehaugh-Cholmondeley", "featherstonehaugh-cholmondeleigh",
                                   "Featherstonehaugh Cholmondeley"};
  std::mt19937 random(5);
  std::uint32_t made = 0;
  AppendEntries(folder, [&](std::array<std::string, kEntryFieldCount>& values) {
    if (made == 210000) return false;
    values = {};
    const unsigned pick = random() % 8;
    if (pick < 3) {
      values[0] = kLong[pick];
      values[1] = std::string(1, static_cast<char>('A' + random() % 3)) + "nne";
    } else {
      values[0] = kNames[random() % std::size(kNames)];
      values[1] = kChristianNames[random() % std::size(kChristianNames)];
    }
    ++made;
    return true;
  });
  {
    Table table("Table1");
    testing::OpenTable1(table, folder);
    for (int row = 0; row < 2000; ++row) {  // some deleted, spread over the file
      table.MoveTo(static_cast<int>(random() % static_cast<unsigned>(table.RecordCount())));
      table.Delete();
    }
  }
  const std::string path = folder + "VESK.DBF";
  const FileRows expected = ReadFileRows(path);
  Query whole("Query1");
  testing::OpenQuery1(whole, folder);
  ASSERT_EQ(RecordNumbers(whole), expected.by_name);
  for (char letter : {'A', 'F', 'Y'}) {
    SelectInitial(whole, LetterPattern(letter));
    EXPECT_EQ(RecordNumbers(whole), expected.letters[letter - 'A']) << letter;
  }
}

}  // namespace
}  // namespace quillory

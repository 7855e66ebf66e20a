// Where an entry is listed: every live entry in exactly one group, each group's query selecting
// exactly its entries, whatever characters the names begin with.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <set>
#include <string>
#include <vector>

#include "data/BrowseGroup.h"
#include "data/Dataset.h"
#include "data/LetterQuery.h"
#include "support/Datasets.h"
#include "support/TestTable.h"

namespace quillory {
namespace {

using Kind = BrowseGroup::Kind;

// Names that begin at the edges of the letters, with the LIKE wildcards and the quote, a digit,
// a blank, an accent, and no name at all; the group each belongs to.
const struct {
  const char* name;
  BrowseGroup group;
} kNames[] = {
    {"Adams", {Kind::kLetter, "A"}},         {"avery", {Kind::kLetter, "A"}},
    {"Zed", {Kind::kLetter, "Z"}},           {"zoe", {Kind::kLetter, "Z"}},
    {"\xC9mile", {Kind::kLetter, "E"}},      {"_under", {Kind::kCharacter, "_"}},
    {"%off", {Kind::kCharacter, "%"}},       {"\"Quoted\"", {Kind::kCharacter, "\""}},
    {"1st Choice", {Kind::kCharacter, "1"}}, {"[bracket", {Kind::kCharacter, "["}},
    {"@home", {Kind::kCharacter, "@"}},      {"", {}},
};

TEST(BrowseGroup, EachGroupsQuerySelectsExactlyItsEntries) {
  const std::string folder = testing::MakeTempFolder();
  std::vector<testing::TestEntry> entries;
  for (const auto& n : kNames) entries.push_back({n.name});
  testing::WriteTestTable(folder, entries);
  for (const auto& n : kNames) {
    SCOPED_TRACE(std::string("'") + n.name + "'");
    const BrowseGroup group = GroupOfName1(n.name, "windows-1252");
    EXPECT_EQ(group, n.group);
    std::set<std::string> wanted;
    for (const auto& other : kNames) {
      if (other.group == n.group) wanted.insert(other.name);
    }
    Query query("Query1");
    testing::OpenQuery1(query, folder, std::string(kLetterQueryPrefix) + GroupPattern(group));
    const std::vector<std::string> rows = testing::Name1s(query);
    EXPECT_EQ(std::set<std::string>(rows.begin(), rows.end()), wanted) << GroupPattern(group);
  }
}

// Accents fold only where the table's code page has them: in a DOS table (code page 437) the
// byte that is "É" in Windows-1252 is a box-drawing character, listed under itself.
TEST(BrowseGroup, AccentsFoldOnlyInAWindows1252Table) {
  const std::string folder = testing::MakeTempFolder();
  testing::WriteTestTable(folder, {{"\xC9tage"}, {"Adams"}});
  Table windows("Table1");
  testing::OpenTable1(windows, folder);
  EXPECT_EQ(GroupOfRecord(windows, 0), (BrowseGroup{Kind::kLetter, "E"}));
  windows.Close();
  const int fd = ::open((folder + "VESK.DBF").c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::pwrite(fd, "\x01", 1, 29), 1);  // language driver 0x01: code page 437
  ::close(fd);
  Table dos("Table1");
  testing::OpenTable1(dos, folder);
  EXPECT_EQ(GroupOfRecord(dos, 0), (BrowseGroup{Kind::kCharacter, "\xC9"}));
  EXPECT_EQ(GroupOfRecord(dos, 1), (BrowseGroup{Kind::kLetter, "A"}));
}

// The row of a record: found where it is shown, never for a record that is not shown, and not
// for a negative number: not -1 (no record, what the row of a begun new entry carries), nor one
// whose lowest 32 bits name a shown record.
TEST(BrowseGroup, TheRowOfARecordIsOnlyEverItsOwn) {
  const std::string folder = testing::MakeTempFolder();
  testing::WriteTestTable(folder, {{"Adams"}, {"Baker"}, {"Cole"}, {"Dunn"}});
  Query query("Query1");
  testing::OpenQuery1(query, folder);
  query.MoveTo(1);
  query.Delete();
  query.Append();  // a begun new entry, shown as the last row
  ASSERT_EQ(query.DisplayRowCount(), 4);
  ASSERT_EQ(query.RecordNumber(3), -1);
  const struct {
    long long record;
    int row;
  } cases[] = {{0, 0},         {1, -1}, {2, 1}, {3, 2}, {4, -1}, {-1, -1}, {2 - (1LL << 32), -1},
               {1LL << 32, -1}};
  for (const auto& c : cases) EXPECT_EQ(RowOfRecord(query, c.record), c.row) << c.record;
  query.Cancel();
}

}  // namespace
}  // namespace quillory

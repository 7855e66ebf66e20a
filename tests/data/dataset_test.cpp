// The datasets Query1 and Table1: opening and its field checks, states, edits and their messages,
// and what the bound controls are told.
#include "data/Dataset.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "data/LetterQuery.h"
#include "support/Datasets.h"
#include "support/DbfBytes.h"
#include "support/TestTable.h"

namespace quillory {
namespace {

using testing::DbfBytes;
using testing::ErrorOf;
using testing::TestEntry;

using testing::FileBytes;

// The file's bytes with the header's date (bytes 1-3, the day of the last change) taken from
// `want`, to compare a written file with one built by hand on another day.
std::string WithDateOf(std::string got, const std::string& want) {
  if (got.size() >= 4 && want.size() >= 4) got.replace(1, 3, want.substr(1, 3));
  return got;
}

// Sets the deletion flag of record n (from 0) of an eleven-field table, as another program does.
void FlagDeletedByAnotherProgram(const std::string& path, int n) {
  std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
  file.seekp(385 + 641 * n);
  file.put('*');
}

std::vector<std::string> Names(const std::vector<TestEntry>& entries) {
  std::vector<std::string> names;
  for (const TestEntry& e : entries) names.push_back(e.name1);
  return names;
}

class DatasetTest : public ::testing::Test {
 protected:
  void Make(const std::vector<TestEntry>& entries) {
    folder_ = testing::MakeTempFolder();
    testing::WriteTestTable(folder_, entries);
  }
  void OpenQuery(const std::string& sql = std::string(kStartSql)) {
    testing::OpenQuery1(query_, folder_, sql);
  }
  void OpenTable() { testing::OpenTable1(table_, folder_); }
  std::string Name1() { return query_.FieldByName("NAME1").AsString(); }

  std::string folder_;
  Query query_{"Query1"};
  Table table_{"Table1"};
};

// Each misfit of the file is reported by the first field in Query1's order that does not fit.
TEST_F(DatasetTest, FieldChecksOnOpeningQuery1) {
  struct Case {
    const char* what;
    std::function<void(DbfBytes&)> change;
    std::string message;
  };
  auto drop = [](const char* name) {
    return [name](DbfBytes& t) {
      std::erase_if(t.columns, [&](const DbfBytes::Column& c) { return c.name == name; });
    };
  };
  auto widen = [](const char* name, int width, char type = 'C') {
    return [=](DbfBytes& t) {
      for (auto& c : t.columns) {
        if (c.name == name) {
          c.width = width;
          c.type = type;
        }
      }
    };
  };
  const std::vector<Case> cases = {
      {"STREET missing", drop("STREET"), "Query1: Field 'STREET' not found"},
      {"STREET and AREA missing",
       [&](DbfBytes& t) {
         drop("AREA")(t);
         drop("STREET")(t);
       },
       "Query1: Field 'STREET' not found"},
      {"NOTES3 missing", drop("NOTES3"), "Query1: Field 'NOTES3' not found"},
      {"NAME1 60 wide", widen("NAME1", 60),
       "Field 'Surname / Company' is not of the expected type"},
      {"POSTCODE numeric", widen("POSTCODE", 10, 'N'),
       "Field 'POSTCODE' is not of the expected type"},
      {"PHONE misfit and STREET missing: PHONE comes first in Query1's order",
       [&](DbfBytes& t) {
         drop("STREET")(t);
         widen("PHONE", 20)(t);
       },
       "Field 'Telephone No.' is not of the expected type"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    folder_ = testing::MakeTempFolder();
    DbfBytes t = DbfBytes::Entries();
    c.change(t);
    t.WriteTo(folder_ + "VESK.DBF");
    EXPECT_EQ(ErrorOf([&] { OpenQuery(); }), c.message);
    EXPECT_FALSE(query_.Active());
    // Table1 has no field list of its own and opens the same file.
    OpenTable();
    EXPECT_EQ(table_.RecordCount(), 0);
    table_.Close();
  }
}

TEST_F(DatasetTest, MissingFolderOrTableFailsOnOpenAndStaysClosed) {
  folder_ = testing::MakeTempFolder() + "nowhere/";
  EXPECT_EQ(ErrorOf([&] { OpenQuery(); }), "Table 'vesk' does not exist in folder " + folder_);
  EXPECT_FALSE(query_.Active());
  EXPECT_EQ(ErrorOf([&] { OpenTable(); }), "Table 'VESK.DBF' does not exist in folder " + folder_);
  EXPECT_EQ(ErrorOf([&] { query_.RecordCount(); }),
            "Cannot perform this operation on a closed dataset");
}

TEST_F(DatasetTest, OperationsOnAClosedDatasetFail) {
  Make({{"Smith"}});
  const std::string closed = "Cannot perform this operation on a closed dataset";
  for (auto op : std::vector<std::function<void()>>{
           [&] { query_.Edit(); }, [&] { query_.Append(); }, [&] { query_.Refresh(); },
           [&] { query_.Delete(); }, [&] { query_.RecordCount(); }}) {
    EXPECT_EQ(ErrorOf(op), closed);
  }
  EXPECT_EQ(query_.DisplayRowCount(), 0);
  EXPECT_EQ(query_.RecNo(), -1);
  EXPECT_EQ(query_.FieldByName("NAME1").AsString(), "");  // Query1's fields exist while closed
  OpenQuery();
  EXPECT_EQ(ErrorOf([&] { query_.SetDatabaseName("/elsewhere/"); }),
            "Cannot perform this operation on an open dataset");
}

TEST_F(DatasetTest, FieldsAreFoundIgnoringCaseAndUnknownNamesNameTheDataset) {
  Make({{"Smith", "John", "1 High Street"}});
  OpenQuery();
  OpenTable();
  EXPECT_EQ(query_.FieldByName("name2").AsString(), "John");
  EXPECT_EQ(query_.Fields(0).FieldName(), "NAME1");
  EXPECT_EQ(query_.Fields(2).FieldName(), "TOWN");  // Query1's order: the grid fields first
  EXPECT_EQ(query_.Fields(0).DisplayName(), "Surname / Company");
  EXPECT_EQ(query_.FieldByName("STREET").DisplayName(), "STREET");
  EXPECT_EQ(query_.FieldByName("STREET").Size(), 100);
  EXPECT_EQ(ErrorOf([&] { query_.FieldByName("EMAIL"); }), "Query1: Field 'EMAIL' not found");
  EXPECT_EQ(ErrorOf([&] { table_.FieldByName("EMAIL"); }), "Table1: Field 'EMAIL' not found");
}

TEST_F(DatasetTest, WritingNeedsEditOrInsertAndCutsToTheWidth) {
  Make({{"Smith"}});
  OpenQuery();
  EXPECT_EQ(ErrorOf([&] { query_.FieldByName("NAME1").SetAsString("X"); }),
            "Dataset not in edit or insert mode");
  EXPECT_FALSE(query_.Modified());
  query_.Edit();
  EXPECT_EQ(query_.State(), DatasetState::kEdit);
  query_.FieldByName("POSTCODE").SetAsString("AB12 3CDXYZW");
  EXPECT_TRUE(query_.Modified());
  EXPECT_EQ(query_.FieldByName("POSTCODE").AsString(), "AB12 3CDXY");
  query_.Post();
  EXPECT_EQ(query_.State(), DatasetState::kBrowse);
  EXPECT_FALSE(query_.Modified());
  EXPECT_EQ(testing::ReadTestTable(folder_)[0].postcode, "AB12 3CDXY");
}

TEST_F(DatasetTest, EditOnAnEmptyResultBeginsANewRecord) {
  Make({});
  OpenQuery();
  query_.Edit();
  EXPECT_EQ(query_.State(), DatasetState::kInsert);
  EXPECT_EQ(query_.DisplayRowCount(), 1);
  EXPECT_EQ(query_.RecordCount(), 0);
  EXPECT_EQ(query_.RecNo(), 0);
  query_.FieldByName("NAME1").SetAsString("First");
  query_.Refresh();  // settles: written because Modified
  EXPECT_EQ(query_.State(), DatasetState::kBrowse);
  EXPECT_EQ(query_.RecordCount(), 1);
  EXPECT_EQ(Name1(), "First");
}

TEST_F(DatasetTest, AppendShowsTheNewRecordLastAndPostKeepsItCurrent) {
  Make({{"Adams"}, {"Baker"}});
  OpenQuery();
  query_.Append();
  EXPECT_EQ(query_.State(), DatasetState::kInsert);
  EXPECT_EQ(query_.DisplayRowCount(), 3);
  EXPECT_EQ(query_.RecordCount(), 2);
  EXPECT_EQ(query_.RecNo(), 2);
  EXPECT_EQ(Name1(), "");
  query_.FieldByName("NAME1").SetAsString("Carter");
  EXPECT_EQ(query_.RowValue(2, 0), "Carter");
  query_.Post();
  EXPECT_EQ(query_.RecordCount(), 3);
  EXPECT_EQ(query_.RecNo(), 2);
  EXPECT_EQ(Name1(), "Carter");
  EXPECT_EQ(Names(testing::ReadTestTable(folder_)),
            (std::vector<std::string>{"Adams", "Baker", "Carter"}));
}

TEST_F(DatasetTest, UnmodifiedNewRecordAndCancelLeaveNothingBehind) {
  Make({{"Adams"}, {"Baker"}});
  OpenQuery();
  query_.MoveTo(1);
  query_.Append();
  query_.Refresh();  // not Modified: dropped
  EXPECT_EQ(query_.State(), DatasetState::kBrowse);
  EXPECT_EQ(query_.RecNo(), 1);
  query_.Append();
  query_.FieldByName("NAME1").SetAsString("Never");
  query_.Cancel();
  EXPECT_EQ(query_.RecordCount(), 2);
  EXPECT_EQ(query_.RecNo(), 1);
  query_.Edit();
  query_.FieldByName("NAME1").SetAsString("Changed");
  query_.Cancel();
  EXPECT_EQ(Name1(), "Baker");
  EXPECT_EQ(Names(testing::ReadTestTable(folder_)), (std::vector<std::string>{"Adams", "Baker"}));
}

TEST_F(DatasetTest, DeleteRemovesTheCurrentRecordAndTheNextBecomesCurrent) {
  Make({{"Adams"}, {"Baker"}, {"Carter"}});
  OpenQuery();
  OpenTable();
  query_.MoveTo(1);
  query_.Delete();
  EXPECT_EQ(query_.RecordCount(), 2);
  EXPECT_EQ(Name1(), "Carter");
  EXPECT_EQ(table_.RecordCount(), 2);  // the table counts what the query deleted
  query_.MoveTo(99);                   // clamped to the last row
  query_.Delete();
  EXPECT_EQ(Name1(), "Adams");
  query_.Delete();
  EXPECT_EQ(query_.RecNo(), -1);
  EXPECT_EQ(ErrorOf([&] { query_.Delete(); }), "Cannot perform this operation on an empty dataset");
  EXPECT_TRUE(testing::ReadTestTable(folder_).empty());
}

TEST_F(DatasetTest, DeleteOfABegunRecordCancelsIt) {
  Make({{"Adams"}});
  OpenQuery();
  query_.Append();
  query_.FieldByName("NAME1").SetAsString("New");
  query_.Delete();
  EXPECT_EQ(query_.State(), DatasetState::kBrowse);
  EXPECT_EQ(Names(testing::ReadTestTable(folder_)), std::vector<std::string>{"Adams"});
}

TEST_F(DatasetTest, RefreshKeepsTheCurrentRecordOrItsPlace) {
  Make({{"Adams"}, {"Avery"}, {"Baker"}, {"Axton"}});
  OpenQuery(std::string(kLetterQueryPrefix) + LetterPattern('A'));
  ASSERT_EQ(query_.RecordCount(), 3);
  query_.MoveTo(1);
  ASSERT_EQ(Name1(), "Avery");
  query_.Refresh();
  EXPECT_EQ(Name1(), "Avery");
  // An edit that takes the record out of the letter: it stays until the result is re-read,
  // then its place is taken by the next one.
  query_.Edit();
  query_.FieldByName("NAME1").SetAsString("Zander");
  query_.Post();
  EXPECT_EQ(query_.RecordCount(), 3);
  EXPECT_EQ(Name1(), "Zander");
  query_.Refresh();
  EXPECT_EQ(query_.RecordCount(), 2);
  EXPECT_EQ(query_.RecNo(), 1);
  EXPECT_EQ(Name1(), "Axton");
}

TEST_F(DatasetTest, MoveToSettlesAPendingChangeFirst) {
  Make({{"Adams"}, {"Baker"}});
  OpenQuery();
  query_.Edit();
  query_.FieldByName("NAME2").SetAsString("Anne");
  query_.MoveTo(1);
  EXPECT_EQ(query_.State(), DatasetState::kBrowse);
  EXPECT_EQ(Name1(), "Baker");
  EXPECT_EQ(testing::ReadTestTable(folder_)[0].name2, "Anne");
}

TEST_F(DatasetTest, UpdateRewritesOnlyItsRecordInPlace) {
  Make({{"Adams"}, {"Baker"}, {"Carter"}});
  auto bytes = [&] { return FileBytes(folder_ + "VESK.DBF"); };
  const std::string before = bytes();
  OpenQuery();
  query_.MoveTo(1);
  query_.Edit();
  query_.FieldByName("TOWN").SetAsString("Leeds");
  query_.Post();
  const std::string after = bytes();
  ASSERT_EQ(after.size(), before.size());
  std::vector<std::size_t> changed;
  for (std::size_t i = 0; i < after.size(); ++i) {
    if (after[i] != before[i]) changed.push_back(i);
  }
  const std::size_t town = 385 + 641 + 1 + 50 + 50 + 100 + 50;
  ASSERT_FALSE(changed.empty());
  for (std::size_t i : changed) {
    EXPECT_TRUE((i >= town && i < town + 5) || (i >= 1 && i <= 3)) << "byte " << i;
  }
}

// The file is what other programs read: a shorter value must leave blanks after it in the file,
// not the old value's tail. Fixture and expected file are built by hand, not by the engine, so
// that a fault shared by the engine's writing and reading cannot hide.
TEST_F(DatasetTest, AShorterValueLeavesBlanksAfterItInTheFile) {
  folder_ = testing::MakeTempFolder();
  const std::string path = folder_ + "VESK.DBF";
  DbfBytes before = DbfBytes::Entries();
  before.Add({"Adams"}).Add({"Johnson", "Elizabeth", "12 Long Street", "", "Bradford"});
  before.Add({"Carter"});
  before.WriteTo(path);
  OpenQuery();
  query_.MoveTo(2);  // Johnson, after Carter in name order
  query_.Edit();
  query_.FieldByName("NAME1").SetAsString("Li");
  query_.FieldByName("NAME2").SetAsString("");
  query_.FieldByName("STREET").SetAsString("1 Road");
  query_.FieldByName("TOWN").SetAsString("York");
  query_.Post();

  DbfBytes after = DbfBytes::Entries();
  after.Add({"Adams"}).Add({"Li", "", "1 Road", "", "York"}).Add({"Carter"});
  const std::string want = after.Bytes();
  EXPECT_EQ(testing::FirstDifference(WithDateOf(FileBytes(path), want), want), "");
  EXPECT_EQ(Name1(), "Li");
  EXPECT_EQ(query_.FieldByName("STREET").AsString(), "1 Road");
}

// An append and a delete through Query1, byte for byte against tables built by hand: every field
// where its descriptor puts it (Query1's own field order is another), the count, the end marker;
// then only the deleted record's flag. Reading back through the engine would hide a fault that
// its reads and writes share.
TEST_F(DatasetTest, AppendAndDeleteLeaveTheBytesOtherProgramsRead) {
  folder_ = testing::MakeTempFolder();
  const std::string path = folder_ + "VESK.DBF";
  DbfBytes before = DbfBytes::Entries();
  before.Add({"Adams"}).WriteTo(path);
  const std::vector<std::string> names = {"NAME1", "NAME2", "STREET", "AREA",   "TOWN",  "POSTCODE",
                                          "PHONE", "FAX",   "NOTES1", "NOTES2", "NOTES3"};
  const std::vector<std::string> values = {"Baker", "Ann",  "1 Road", "Mitte", "Leeds", "LS1 1AA",
                                           "0113",  "0114", "one",    "two",   "three"};
  OpenQuery();
  query_.Append();
  for (std::size_t i = 0; i < names.size(); ++i)
    query_.FieldByName(names[i]).SetAsString(values[i]);
  query_.Post();
  DbfBytes appended = DbfBytes::Entries();
  appended.Add({"Adams"}).Add(values);
  const std::string want = appended.Bytes();
  EXPECT_EQ(testing::FirstDifference(WithDateOf(FileBytes(path), want), want), "");

  query_.MoveTo(0);
  query_.Delete();
  DbfBytes deleted = DbfBytes::Entries();
  deleted.Add({"Adams"}, '*').Add(values);
  const std::string want_deleted = deleted.Bytes();
  EXPECT_EQ(testing::FirstDifference(WithDateOf(FileBytes(path), want_deleted), want_deleted), "");
}

// Another program flagged the record deleted while it was being edited: the update must fail
// and leave the record as that program left it, neither brought back to life nor written.
TEST_F(DatasetTest, AnUpdateOfARecordAnotherProgramFlaggedDeletedFails) {
  Make({{"Adams"}, {"Baker"}});
  const std::string path = folder_ + "VESK.DBF";
  OpenQuery();
  query_.MoveTo(1);
  query_.Edit();
  query_.FieldByName("TOWN").SetAsString("Leeds");
  FlagDeletedByAnotherProgram(path, 1);
  const std::string flagged = FileBytes(path);
  EXPECT_EQ(ErrorOf([&] { query_.Post(); }), "The record was deleted by another user");
  EXPECT_EQ(testing::FirstDifference(FileBytes(path), flagged), "");
  query_.Cancel();
  EXPECT_EQ(Names(testing::ReadTestTable(folder_)), std::vector<std::string>{"Adams"});
}

TEST_F(DatasetTest, AFileCutShortWhileOpenIsReportedAndNeitherReadPastNorWritten) {
  Make({{"Adams"}, {"Baker"}, {"Carter"}});
  OpenQuery();
  OpenTable();
  query_.MoveTo(2);
  const std::string path = folder_ + "VESK.DBF";
  ASSERT_EQ(truncate(path.c_str(), 385 + 641 + 100), 0);  // another program cut it
  const std::string damaged =
      "Table " + path + " is damaged: the header counts 3 records but the file holds only 1";
  EXPECT_EQ(ErrorOf([&] { table_.RecordCount(); }), damaged);
  EXPECT_EQ(ErrorOf([&] { query_.Refresh(); }), damaged);
  EXPECT_EQ(query_.RowValue(2, 0), "");  // beyond the end: nothing, and no crash
  EXPECT_EQ(query_.RowValue(0, 0), "Adams");
  EXPECT_EQ(ErrorOf([&] { query_.Edit(); }), damaged);
  EXPECT_EQ(ErrorOf([&] {
              query_.Append();
              query_.FieldByName("NAME1").SetAsString("X");
              query_.Post();
            }),
            damaged);
  struct stat st {};
  stat(path.c_str(), &st);
  EXPECT_EQ(st.st_size, 385 + 641 + 100);
}

// Another program packed the table while a record was being edited or shown: its number lies
// beyond the end now. Neither the update nor the delete may land there as a silent success.
TEST_F(DatasetTest, AChangeToARecordThatAnotherProgramPackedAwayFails) {
  for (bool deleting : {false, true}) {
    SCOPED_TRACE(deleting ? "delete" : "update");
    Make({{"Adams"}, {"Baker"}, {"Carter"}});
    OpenQuery(std::string(kLetterQueryPrefix) + LetterPattern('C'));
    if (!deleting) {
      query_.Edit();
      query_.FieldByName("TOWN").SetAsString("Leeds");
    }
    const std::string path = folder_ + "VESK.DBF";
    const off_t packed = 385 + 2 * 641;
    {
      std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
      file.seekp(4);
      file.write("\x02\0\0\0", 4);
    }
    ASSERT_EQ(truncate(path.c_str(), packed), 0);
    EXPECT_EQ(ErrorOf([&] { deleting ? query_.Delete() : query_.Post(); }),
              "The record was deleted by another user");
    struct stat st {};
    stat(path.c_str(), &st);
    EXPECT_EQ(st.st_size, packed);
    EXPECT_EQ(Names(testing::ReadTestTable(folder_)), (std::vector<std::string>{"Adams", "Baker"}));
    query_.Close();
  }
}

// Some programs save a table as a new file renamed over the old one. A change made after that
// must not go into the old file, which nobody will read again.
TEST_F(DatasetTest, AChangeAfterAnotherProgramReplacedTheFileFails) {
  Make({{"Adams"}, {"Baker"}});
  OpenQuery();
  query_.Edit();
  query_.FieldByName("TOWN").SetAsString("Leeds");
  const std::string replacement = testing::MakeTempFolder();
  testing::WriteTestTable(replacement, {{"Adams"}, {"Baker"}, {"Carter"}});
  ASSERT_EQ(rename((replacement + "VESK.DBF").c_str(), (folder_ + "VESK.DBF").c_str()), 0);
  const std::string replaced =
      "Table " + folder_ + "VESK.DBF was replaced or removed by another program; open it again";
  EXPECT_EQ(ErrorOf([&] { query_.Post(); }), replaced);
  EXPECT_EQ(query_.State(), DatasetState::kEdit);
  query_.Cancel();
  EXPECT_EQ(ErrorOf([&] { query_.Delete(); }), replaced);
  EXPECT_EQ(ErrorOf([&] { query_.Refresh(); }), replaced);
  query_.Close();
  OpenQuery();  // opening again reads the new file
  EXPECT_EQ(query_.RecordCount(), 3);
}

// What the bound controls hear, and that they hand over their text before a change settles.
struct RecordingLink : DataLink {
  std::vector<std::string> calls;
  std::function<void(Dataset&)> on_update;
  void DataSetChanged(Dataset&) override { calls.push_back("data"); }
  void RecordChanged(Dataset&) override { calls.push_back("record"); }
  void StateChanged(Dataset& d) override {
    const char* names[] = {"inactive", "browse", "edit", "insert"};
    calls.push_back(std::string("state:") + names[static_cast<int>(d.State())]);
  }
  void UpdateData(Dataset& d) override {
    calls.push_back("update");
    if (on_update) on_update(d);
  }
  std::vector<std::string> Take() { return std::exchange(calls, {}); }
};

TEST_F(DatasetTest, LinksAreToldWhatChangedAndHandOverTheirText) {
  Make({{"Adams"}, {"Baker"}});
  RecordingLink link;
  query_.AddLink(&link);
  OpenQuery();
  EXPECT_EQ(link.Take(), (std::vector<std::string>{"state:browse", "data"}));
  query_.MoveTo(1);
  EXPECT_EQ(link.Take(), std::vector<std::string>{"record"});
  query_.Edit();
  EXPECT_EQ(link.Take(), (std::vector<std::string>{"state:edit", "record"}));
  // The control's typed text reaches the field before the change is written.
  link.on_update = [](Dataset& d) { d.FieldByName("TOWN").SetAsString("York"); };
  query_.Refresh();
  EXPECT_EQ(link.Take(), (std::vector<std::string>{"update", "state:browse", "record", "data"}));
  EXPECT_EQ(testing::ReadTestTable(folder_)[1].town, "York");
  link.on_update = nullptr;
  query_.Append();
  EXPECT_EQ(link.Take(), (std::vector<std::string>{"state:insert", "data"}));
  query_.Cancel();
  EXPECT_EQ(link.Take(), (std::vector<std::string>{"state:browse", "data"}));
  query_.Delete();
  EXPECT_EQ(link.Take(), std::vector<std::string>{"data"});
  query_.Close();
  EXPECT_EQ(link.Take(), (std::vector<std::string>{"state:inactive", "data"}));
  query_.RemoveLink(&link);
  OpenQuery();
  EXPECT_TRUE(link.Take().empty());
}

TEST_F(DatasetTest, CloseDropsAnUnpostedChangeWithoutAskingTheLinks) {
  Make({{"Adams"}});
  RecordingLink link;
  link.on_update = [](Dataset& d) { d.FieldByName("NAME1").SetAsString("Typed"); };
  query_.AddLink(&link);
  OpenQuery();
  query_.Edit();
  query_.FieldByName("NAME1").SetAsString("Changed");
  query_.Close();
  EXPECT_EQ(Names(testing::ReadTestTable(folder_)), std::vector<std::string>{"Adams"});
  EXPECT_EQ(std::count(link.calls.begin(), link.calls.end(), "update"), 0);
}

}  // namespace
}  // namespace quillory

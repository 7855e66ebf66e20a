// The kind each fault of the table file carries, and the decisions taken by it: the messages the
// user reads stay as they were, and no caller reads them to decide.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <functional>

#include "data/AppError.h"
#include "data/Dataset.h"
#include "data/DbfTable.h"
#include "data/DeletedEntries.h"
#include "data/TableFile.h"
#include "support/TestTable.h"

namespace quillory {
namespace {

struct Raised {
  ErrorKind kind = ErrorKind::kOther;
  std::string message;
};

Raised RaisedBy(const std::function<void()>& f) {
  try {
    f();
  } catch (const AppError& e) {
    return {e.Kind(), e.what()};
  }
  ADD_FAILURE() << "nothing raised";
  return {};
}

TEST(ErrorKind, EachFaultOfTheTableFileCarriesItsKind) {
  const std::string folder = testing::MakeTempFolder();
  testing::WriteTestTable(folder, {{"Adams"}, {"Baker"}});
  const std::string path = folder + "VESK.DBF";
  const std::string damaged = testing::MakeTempFolder();
  std::ofstream(damaged + "VESK.DBF") << "short";
  const std::string not_a_folder = folder + "VESK.DBF/";

  auto holder = DbfTable::Open(path);  // another copy of the program at record 1
  holder->LockRecord(1);
  const struct {
    const char* what;
    std::function<void()> fault;
    ErrorKind kind;
    std::string message;
  } cases[] = {
      {"a record another user holds", [&] { DbfTable::Open(path)->LockRecord(1); },
       ErrorKind::kLocked, "Record locked by another user"},
      {"a file too short for its header", [&] { DbfTable::Open(damaged + "VESK.DBF"); },
       ErrorKind::kDamaged, ""},
      {"a folder without the table",
       [&] {
         Table table("Table1");
         table.SetDatabaseName(testing::MakeTempFolder());
         table.SetTableName("VESK.DBF");
         table.Open();
       },
       ErrorKind::kMissing, ""},
      {"a table created under a file", [&] { CreateEntryTable(not_a_folder); }, ErrorKind::kMissing,
       ""},
  };
  for (const auto& c : cases) {
    const Raised raised = RaisedBy(c.fault);
    EXPECT_EQ(raised.kind, c.kind) << c.what << ": " << raised.message;
    if (!c.message.empty()) {
      EXPECT_EQ(raised.message, c.message) << c.what;
    }
  }
}

// Undo Delete tells a record another user holds (try again later, keep the delete) from one that
// changed (never) by the fault's kind.
TEST(ErrorKind, UndoDeleteTellsALockedRecordByItsKind) {
  const std::string folder = testing::MakeTempFolder();
  testing::WriteTestTable(folder, {{"Adams"}, {"Baker"}});
  DbfTable::Open(folder + "VESK.DBF")->DeleteRecord(1);
  const std::optional<DeletedEntry> entry = ReadDeletedEntry(folder, 1);
  ASSERT_TRUE(entry.has_value());
  {
    auto other = DbfTable::Open(folder + "VESK.DBF");
    other->LockRecord(1);
    EXPECT_EQ(RestoreDeletedEntry(*entry), RestoreOutcome::kLocked);
  }
  EXPECT_EQ(RestoreDeletedEntry(*entry), RestoreOutcome::kRestored);
  EXPECT_EQ(testing::ReadTestTable(folder).size(), 2u);
}

}  // namespace
}  // namespace quillory

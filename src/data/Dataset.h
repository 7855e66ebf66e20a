#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "data/DataLink.h"

namespace quillory {

class DatasetResult;  // the rows, read from the table file (DatasetResult.h)

enum class DatasetState { kInactive, kBrowse, kEdit, kInsert };

class Field;

// A dataset over the table file VESK.DBF: the live query Query1 or the table Table1.
//
// Rows are the live records of the result, numbered 0..RecordCount()-1 in the order the engine
// delivers them: name order (NAME1, NAME2, record number, as the letter query folds; see
// TableIndex) for a query, file order for a table. One of them is current (RecNo), or none when the result is empty.
// The dataset keeps no copy of the rows: values are read from the file when asked for. The one
// buffer it holds is the current record while it is being edited or inserted.
//
// A result without condition (Table1, and Query1 on its start text) follows the file: its count
// includes what another dataset or another copy of the program wrote since. A letter query's
// rows are read again on Open and Refresh; a record posted through it stays in it (a new one
// last) until then. Every change is written to the file and flushed before the call returns.
//
// Every operation that fails raises AppError with the message the user sees and leaves the
// dataset as the failure left it. Messages that callers rely on:
//   "Cannot perform this operation on a closed dataset"
//   "Dataset not in edit or insert mode"
//   "Cannot perform this operation on an empty dataset"
//   "%s: Field '%s' not found"                  (dataset name, field name)
//   "Field '%s' is not of the expected type"    (display label, or field name when none)
//
// Threads: a dataset, its result and its fields belong to the thread that made them (the window's
// thread in the program). Work on a worker thread opens its own DbfTable on the folder instead
// (the import and export do); see BackgroundWork.h.
class Dataset {
 public:
  explicit Dataset(std::string name);
  virtual ~Dataset();
  Dataset(const Dataset&) = delete;
  Dataset& operator=(const Dataset&) = delete;

  const std::string& Name() const { return name_; }  // "Query1", "Table1"

  // The folder of plain table files. Used verbatim: "/data/" and "/data" both work. Setting it
  // on an open dataset fails ("Cannot perform this operation on an open dataset").
  const std::string& DatabaseName() const { return database_name_; }
  void SetDatabaseName(const std::string& folder);

  void Open();   // Browse on the first record; raises on a missing or unfit file
  void Close();  // Inactive; an unposted change is discarded
  bool Active() const { return state_ != DatasetState::kInactive; }
  DatasetState State() const { return state_; }
  bool Modified() const { return modified_; }

  // Rows of the current result, not counting a begun new record; -1 when unknown.
  int RecordCount() const;
  // Rows a grid shows: RecordCount(), plus one for a begun new record (shown last).
  int DisplayRowCount() const;
  // Index of the current row (the begun new record is DisplayRowCount()-1); -1 when none.
  int RecNo() const;
  // Makes another row current. A pending change is settled first (as Refresh does). Out of
  // range indexes are clamped.
  void MoveTo(int row);
  // The file's record number (from 0) of a row, or -1; for tools and tests.
  long long RecordNumber(int row) const;
  // The row that shows the file's record n, or -1.
  int RowOfRecord(long long n) const;
  // Sorts the rows by one field's value (field_index counts Fields(); folded as the letter query
  // folds; equal values in name order), ascending or descending,
  // keeping the current record; -1 for name order again. A pending change is settled first. The
  // sort holds through Refresh until the dataset is closed (a new letter comes in name order).
  void SortRows(int field_index, bool descending);
  // The field the rows are sorted by (-1: name order), and whether descending.
  int SortField() const;
  bool SortDescending() const;
  // Puts record numbers of the dataset's file in name order (records that are not live last, as
  // given); on a closed dataset leaves them as they are.
  void PutInNameOrder(std::vector<std::uint32_t>& records) const;

  // Reads one value of any row without making it current, for a grid that draws only what it
  // shows. field_index counts Fields(). Text is in the table's code page, trailing blanks cut.
  std::string RowValue(int row, int field_index) const;

  int FieldCount() const;
  Field& Fields(int index);
  Field& FieldByName(const std::string& name);  // letter case ignored
  Field* FindField(const std::string& name);    // nullptr when missing

  // Edit locks the current record in the file until the change is posted or cancelled; another
  // copy of the program that edits or deletes the same record gets "Record locked by another
  // user". Field writes do not notify the links (a bound edit's own text is the pending value).
  void Edit();
  void Append();
  void Post();     // writes a pending change (if Modified) and returns to Browse
  void Refresh();  // settles a pending change, re-reads the result, keeps the current record
  void Cancel();
  // Removes the current record as the caller last saw it (the one a confirmation named), even
  // when the file changed since; "The record was deleted by another user" when another program
  // packed it away.
  void Delete();

  // The code page of the table's text, as a name that ICU and iconv know ("windows-1252",
  // "IBM850", "UTF-8"): the table's own (DbfLayout::code_page), Windows-1252 while closed.
  std::string CodePage() const;

  void AddLink(DataLink* link);
  void RemoveLink(DataLink* link);

 protected:
  // What Open runs before it reads the rows: the query parses its SQL text, finds its file,
  // attaches it to the result and sets the condition; the table takes the table name.
  virtual void OpenResult() = 0;
  // Fields that exist while the dataset is closed (Query1's eleven); none by default.
  virtual void DefineFields() {}

  // What OpenResult and DefineFields build with.
  struct FieldInfo {
    std::string name;
    std::string display;  // the display label; empty when none
    int width = 0;
    int file_index = -1;  // in the file's layout while open
  };
  void AddField(std::string name, std::string display, int width, int file_index = -1);
  void ClearFields();
  std::span<FieldInfo> FieldInfos();
  DatasetResult& Result();

  std::string name_;
  std::string database_name_;
  DatasetState state_ = DatasetState::kInactive;
  bool modified_ = false;

 private:
  friend class Field;
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// One field of a dataset's current record.
class Field {
 public:
  const std::string& FieldName() const;
  // The display label where the field has one, else its field name.
  const std::string& DisplayName() const;
  int Size() const;  // width in characters
  // Text of the current record, trailing blanks cut; empty when there is no current record.
  std::string AsString() const;
  // Only in Edit or Insert; the text is cut to the field width; sets Modified.
  void SetAsString(const std::string& text);

  Field(Dataset& owner, int index);

 private:
  Dataset& owner_;
  int index_;
};

// The live query over VESK.DBF. Its SQL text is a list of lines joined with blanks.
//
// Its fields are the eleven of the address record in Query1's order (kQuery1FieldOrder); they
// exist while it is closed too, and opening checks them against the file (names ignoring case,
// type C and width): "%s: Field '%s' not found" / "Field '%s' is not of the expected type" for
// the first misfit in that order. Changing the SQL text of an open query closes it.
class Query : public Dataset {
 public:
  using Dataset::Dataset;
  void ClearSql();
  void AddSql(const std::string& line);
  std::string SqlText() const;

 protected:
  void OpenResult() override;
  void DefineFields() override;

 private:
  std::vector<std::string> sql_;
};

// The table file itself, opened by its file name; takes whatever fields the file has.
class Table : public Dataset {
 public:
  using Dataset::Dataset;
  const std::string& TableName() const { return table_name_; }
  void SetTableName(const std::string& name);  // on a closed table only

 protected:
  void OpenResult() override;

 private:
  std::string table_name_;
};

}  // namespace quillory

#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quillory {

class DbfTable;
struct DbfLayout;
struct TableIndex;

// The rows of a dataset: which live records of its table file match its condition, in name order
// (NAME1, NAME2, record number; see TableIndex) or, for a result that asks for it, in file order,
// and which of them is current. It holds the open table file and the file's shared
// first-letter index, and the last record read for display, so that a grid drawing the columns
// of one row reads the record once.
//
// A result without condition follows the file: FollowFile brings it up to date with whatever
// the other dataset or another copy of the program wrote since. A result with a condition is
// read again only by Evaluate and Reevaluate; in between it keeps the rows the user saw.
//
// The dataset writes through File() and tells the result what it wrote (PostedRecord, DropRow,
// OwnWriteSeen), so that its own changes show without a re-read. Reading may raise AppError.
//
// Threads: the thread of its dataset only.
class DatasetResult {
 public:
  static constexpr std::uint32_t kNoRecord = std::numeric_limits<std::uint32_t>::max();

  DatasetResult();
  ~DatasetResult();
  DatasetResult(const DatasetResult&) = delete;
  DatasetResult& operator=(const DatasetResult&) = delete;

  // Opens the table file at path and takes its index; raises on a missing or unfit file.
  void Attach(const std::string& path);
  // Closes the file and forgets the rows and the condition.
  void Detach();
  bool Attached() const { return table_ != nullptr; }
  DbfTable& File() const { return *table_; }
  TableIndex& Index() const { return *index_; }
  const DbfLayout& Layout() const;

  // Rows in the file's order rather than in name order (Table1's, whose row of a record is its
  // rank among the live ones). Set before Evaluate.
  void SetFileOrder(bool file_order) { file_order_ = file_order; }
  // Rows sorted by one field's value (index into Layout().fields; folded as the name order
  // folds, equal values in name order), ascending or descending, from now until Detach or
  // ClearSort: a re-reading sorts again. nullopt for name order.
  struct Sort {
    int file_field;
    bool descending;
  };
  void SortBy(std::optional<Sort> sort);
  const std::optional<Sort>& Sorting() const { return sort_; }
  // Keeps only the records whose field (index into Layout().fields) matches a LIKE pattern.
  void SetCondition(int file_field, std::string like_pattern,
                    std::optional<char> escape = std::nullopt);

  // Reads the rows from the index and the file. Evaluate leaves no row current; Reevaluate
  // keeps the current record, or when it is gone its position.
  void Evaluate();
  void Reevaluate();
  // A result without condition catches up with changes to the file; one with a condition is
  // left as it is.
  void FollowFile();
  // Brings the index (not the rows) up to date with the file, whatever the condition.
  void FollowIndex();

  int Count() const;
  bool Empty() const { return Count() == 0; }
  // The file's record number of a row (in range).
  std::uint32_t RecordAt(int row) const;
  // The row that shows record n, or -1.
  int RowOf(std::uint32_t n) const;
  int Current() const { return current_; }
  void SetCurrent(int row) { current_ = row; }

  // A row's record as the file holds it, read once for a run of reads of the same row; nullptr
  // for a row out of range or a record that cannot be read.
  const std::string* RecordOfRow(int row) const;
  // The next RecordOfRow reads the file again (the current record was read anew for an edit).
  void ForgetReadRecord() { cached_record_ = kNoRecord; }

  // Before the dataset writes: brings the index up to date with the file, and tells whether the
  // rows were in step with it, so that the write leaves them as they are.
  bool CatchUpBeforeWrite();
  // After the dataset's own write: rows that were in step with the file stay so.
  void OwnWriteSeen(bool rows_were_in_step);
  // Record n was appended by the dataset: it becomes the current row (in a result with a
  // condition at its place in name order, where it stays until the result is read again).
  void PostedRecord(std::uint32_t n);
  // The record of a row was deleted by the dataset; the row after it becomes current.
  void DropRow(int row, bool rows_were_in_step);

 private:
  void EvaluateCondition();
  void PutInNameOrder();
  void ApplySort();
  bool ListsRows() const { return !whole_table_ || sort_.has_value(); }

  std::shared_ptr<DbfTable> table_;
  std::shared_ptr<TableIndex> index_;
  struct Condition {
    int file_field;
    std::string pattern;
    std::optional<char> escape;
  };
  std::optional<Condition> condition_;

  // Record numbers in name order (rows amended since they were read keep their place), or in
  // the sort's order; a result without condition and sort keeps none: its rows are the index's
  // live records, looked up by position, so that the whole table costs no list.
  std::vector<std::uint32_t> rows_;
  bool whole_table_ = false;  // no condition: the rows follow the file
  bool file_order_ = false;
  std::optional<Sort> sort_;  // a sorted whole table lists its rows in rows_ too
  std::uint64_t rows_generation_ = 0;  // the index's generation the rows were read at
  int current_ = -1;

  mutable std::uint32_t cached_record_ = kNoRecord;
  mutable std::uint64_t cached_generation_ = 0;
  mutable std::string cached_;
};

}  // namespace quillory

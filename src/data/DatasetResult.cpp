/*
 * Keeps track of which records a result shows, in what order, and which row is current, while the
 * values themselves stay in the table file. Attach must come first, since the rest works through
 * the table and its index. Evaluate then either leaves the order to the index or fills a list of
 * record numbers for a condition or a sort. A stored generation number tells whether the rows
 * still match the index; catching up with the file, re-evaluating and the steps around a write all
 * turn on it.
 */
#include "data/DatasetResult.h"

#include <algorithm>

#include "data/CodePage.h"
#include "data/DbfFormat.h"
#include "data/DbfTable.h"
#include "data/LocalSql.h"
#include "data/TableIndex.h"
#include "data/TextFold.h"

namespace quillory {
namespace {

// A scan of the file that keeps the live records whose field matches a LIKE pattern.
struct LikeScan {
  std::size_t record_length;
  std::size_t offset;
  std::size_t width;
  std::string_view pattern;
  std::optional<char> escape;
  const TextFold* fold;
  std::vector<std::uint32_t>* rows;
};

void VisitLike(const unsigned char* records, std::uint32_t first, std::uint32_t count,
               void* context) {
  auto* scan = static_cast<LikeScan*>(context);
  for (std::uint32_t i = 0; i < count; ++i, records += scan->record_length) {
    if (records[0] == kDbfDeleted) continue;
    std::string_view raw(reinterpret_cast<const char*>(records) + scan->offset, scan->width);
    if (scan->fold->Like(TrimFieldValue(raw), scan->pattern, scan->escape))
      scan->rows->push_back(first + i);
  }
}

// Whether everything after the character at `at` of a pattern is %, and there is something: a
// character of several bytes in a UTF-8 pattern, which LikeFixedFirst reads as its first byte.
bool RestIsAny(std::string_view pattern, std::size_t at) {
  // Moves `at` past one whole character. A two-byte letter followed by % takes it from 0 to 2 and
  // the answer is true; the letter alone leaves nothing after it, so false.
  DecodeUtf8(pattern, at);
  return at < pattern.size() && pattern.find_first_not_of('%', at) == std::string_view::npos;
}

}  // namespace

DatasetResult::DatasetResult() = default;
DatasetResult::~DatasetResult() = default;

void DatasetResult::Attach(const std::string& path) {
  table_ = DbfTable::Open(path);
  index_ = AcquireIndex(*table_);
}

void DatasetResult::Detach() {
  table_.reset();
  index_.reset();
  condition_.reset();
  sort_.reset();
  // Swapping with an empty vector gives the memory back, which clear() would not do.
  std::vector<std::uint32_t>().swap(rows_);
  whole_table_ = false;
  current_ = -1;
  cached_record_ = kNoRecord;
}

const DbfLayout& DatasetResult::Layout() const { return table_->Layout(); }

// Only stores the condition; the rows change at the next Evaluate.
void DatasetResult::SetCondition(int file_field, std::string like_pattern,
                                 std::optional<char> escape) {
  condition_ = Condition{file_field, std::move(like_pattern), escape};
}

// Leaves current_ alone, so it may point past the new end or at another record until the caller
// places it again.
void DatasetResult::Evaluate() {
  whole_table_ = !condition_;
  if (whole_table_) {
    std::vector<std::uint32_t>().swap(rows_);  // a letter's list is given back
  } else {
    rows_.clear();
    EvaluateCondition();
  }
  if (sort_) ApplySort();
  rows_generation_ = index_->generation;
  cached_record_ = kNoRecord;
}

// Row numbers change with the order, so the current row is remembered by its record number and
// looked up afterwards. If that record is gone, the first row becomes current, or -1 when there
// are no rows.
void DatasetResult::SortBy(std::optional<Sort> sort) {
  const std::uint32_t was = current_ >= 0 && current_ < Count() ? RecordAt(current_) : kNoRecord;
  sort_ = sort;
  Evaluate();
  const int row = was == kNoRecord ? -1 : RowOf(was);
  current_ = row >= 0 ? row : (Count() > 0 ? 0 : -1);
}

// Each row's value read once, folded; a stable sort keeps equal values in name order.
void DatasetResult::ApplySort() {
  // Without a condition there is no list yet, so one is made from the index for the sort to
  // rearrange.
  if (whole_table_) {
    rows_.resize(index_->live);
    for (std::uint32_t row = 0; row < index_->live; ++row) {
      rows_[row] = file_order_ ? index_->LiveRecordAt(row) : index_->NameOrderRecordAt(row);
    }
  }
  const DbfField& field = table_->Layout().fields[sort_->file_field];
  std::vector<std::pair<std::string, std::uint32_t>> keyed(rows_.size());
  std::string record;
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    keyed[i].second = rows_[i];
    // A record that can't be read keeps its place in the list with an empty key, so the row count
    // doesn't change; it sorts among the empty values.
    if (!table_->ReadRecord(rows_[i], record)) continue;
    keyed[i].first = index_->text_fold.Fold(
        TrimFieldValue(std::string_view(record).substr(field.offset, field.width)));
  }
  const bool descending = sort_->descending;
  // Descending swaps the operands instead of reversing the result, so ties keep their order:
  // records 4, 7, 9 with values B, A, B give 7, 4, 9 ascending and 4, 9, 7 descending.
  std::stable_sort(keyed.begin(), keyed.end(), [descending](const auto& a, const auto& b) {
    return descending ? b.first < a.first : a.first < b.first;
  });
  for (std::size_t i = 0; i < rows_.size(); ++i) rows_[i] = keyed[i].second;
}

int DatasetResult::Count() const {
  return static_cast<int>(ListsRows() ? rows_.size() : index_->live);
}

// Does no range check; callers compare the row with Count() first.
std::uint32_t DatasetResult::RecordAt(int row) const {
  if (ListsRows()) return rows_[row];
  const auto at = static_cast<std::uint32_t>(row);
  return file_order_ ? index_->LiveRecordAt(at) : index_->NameOrderRecordAt(at);
}

void DatasetResult::EvaluateCondition() {
  const std::vector<std::uint8_t>& keys = index_->keys;
  const DbfField& field = table_->Layout().fields[condition_->file_field];
  const std::string& pattern = condition_->pattern;
  const bool on_name1 = field.offset == index_->name1_offset;
  const std::optional<char> escape = condition_->escape;
  const TextFold& fold = index_->text_fold;
  const std::optional<LikeFirst> first = LikeFixedFirst(pattern, escape);
  // The key of the pattern's first character: the byte LikeFixedFirst found begins it.
  const std::size_t first_at = first && pattern[0] != static_cast<char>(first->byte) ? 1 : 0;
  // When the pattern opens with the escape character, the fixed character is one byte further on:
  // with escape ! the pattern !%A% has its first character, a literal %, at 1.
  const unsigned char key =
      first ? fold.FirstKey(reinterpret_cast<const unsigned char*>(pattern.data()) + first_at,
                            pattern.size() - first_at)
            : 0;
  if (on_name1 && first && first->byte != 0 && key != ' ' && key != TableIndex::kDeleted) {
    // The index knows every record's first letter: only its candidates need a look, and none at
    // all when the rest of the pattern is only % and the key stands for one character only.
    const bool rest_is_any = fold.KeyIsExact(key) &&
                             (first->rest_is_any || (fold.Utf8() && RestIsAny(pattern, first_at)));
    // This branch keeps the candidates in the order the index lists them; only the scan below has
    // to be put in name order.
    const std::vector<std::uint32_t>& candidates = index_->by_key[key];
    if (rest_is_any) {
      rows_.assign(candidates.begin(), candidates.end());
      return;
    }
    std::string record;
    for (const std::uint32_t n : candidates) {
      if (!table_->ReadRecord(n, record) || record[0] == kDbfDeleted) continue;
      std::string_view value =
          TrimFieldValue(std::string_view(record).substr(field.offset, field.width));
      if (!fold.Like(value, pattern, escape)) continue;
      rows_.push_back(n);
    }
  } else {
    LikeScan scan{table_->Layout().record_length,
                  static_cast<std::size_t>(field.offset),
                  static_cast<std::size_t>(field.width),
                  pattern,
                  escape,
                  &fold,
                  &rows_};
    table_->Scan(0, static_cast<std::uint32_t>(keys.size()), VisitLike, &scan);
    if (!file_order_) PutInNameOrder();
  }
}

// The rows of a scan, found in file order, in name order.
void DatasetResult::PutInNameOrder() { index_->PutInNameOrder(rows_); }

// A sorted list follows neither name nor file order, so it is searched from end to end; the other
// cases use the order the index knows.
int DatasetResult::RowOf(std::uint32_t n) const {
  if (sort_) {
    const auto it = std::find(rows_.begin(), rows_.end(), n);
    return it == rows_.end() ? -1 : static_cast<int>(it - rows_.begin());
  }
  if (whole_table_) {
    return static_cast<int>(file_order_ ? index_->PositionOfLive(n)
                                        : index_->NameOrderPositionOf(*table_, n));
  }
  return static_cast<int>(index_->FindInList(rows_, *table_, n));
}

// If the current record has gone, the row number is kept and clamped: row 9 of 10 becomes 8 when 9
// rows remain. A result that was empty and now has rows starts at 0.
void DatasetResult::Reevaluate() {
  const std::uint32_t was = current_ >= 0 && current_ < Count() ? RecordAt(current_) : kNoRecord;
  Evaluate();
  const int row = was == kNoRecord ? -1 : RowOf(was);
  if (row >= 0) {
    current_ = row;
  } else {
    current_ = std::min(current_, Count() - 1);
    if (current_ < 0 && Count() > 0) current_ = 0;
  }
}

void DatasetResult::FollowFile() {
  if (!whole_table_ || !table_) return;
  if (!table_->LooksUnchanged()) CatchUpIndex(*index_, *table_);
  // Compared even when the file looks unchanged, because FollowIndex or CatchUpBeforeWrite may
  // already have moved the index on without touching the rows.
  if (rows_generation_ != index_->generation) Reevaluate();
}

void DatasetResult::FollowIndex() {
  if (table_ && !table_->LooksUnchanged()) CatchUpIndex(*index_, *table_);
}

// The pointer is to the one cached record, so the next call for another row overwrites its text.
// The generation is part of the cache check so that a record changed in the file is read again.
const std::string* DatasetResult::RecordOfRow(int row) const {
  if (row < 0 || row >= Count()) return nullptr;
  const std::uint32_t n = RecordAt(row);
  if (cached_record_ != n || cached_generation_ != index_->generation) {
    if (!table_->ReadRecord(n, cached_)) {
      cached_record_ = kNoRecord;
      return nullptr;
    }
    cached_record_ = n;
    cached_generation_ = index_->generation;
  }
  return &cached_;
}

// Call before a write and hand the answer to OwnWriteSeen or DropRow afterwards. On false the rows
// already lacked someone else's change, so their generation stays old and FollowFile still
// re-reads them.
bool DatasetResult::CatchUpBeforeWrite() {
  CatchUpIndex(*index_, *table_);
  return rows_generation_ == index_->generation;
}

void DatasetResult::OwnWriteSeen(bool rows_were_in_step) {
  if (rows_were_in_step) rows_generation_ = index_->generation;
}

void DatasetResult::PostedRecord(std::uint32_t n) {
  if (whole_table_) {
    Evaluate();
    current_ = RowOf(n);
  } else {
    std::string record;
    std::size_t at = rows_.size();
    if (!sort_ && table_->ReadRecord(n, record)) {  // a sorted one gets it last
      at = index_->NamePlace(rows_, *table_, reinterpret_cast<const unsigned char*>(record.data()), n);
    }
    // The record goes in without a check for duplicates, so n must not be listed already. If it
    // can't be read, it goes last.
    rows_.insert(rows_.begin() + static_cast<std::ptrdiff_t>(at), n);
    current_ = static_cast<int>(at);
    rows_generation_ = index_->generation;
  }
}

void DatasetResult::DropRow(int row, bool rows_were_in_step) {
  if (ListsRows()) rows_.erase(rows_.begin() + row);  // else the index dropped it already
  OwnWriteSeen(rows_were_in_step);
  // Dropping the last of 5 rows moves current_ from 4 to 3; dropping the only row gives -1.
  current_ = std::min(current_, Count() - 1);
}

}  // namespace quillory

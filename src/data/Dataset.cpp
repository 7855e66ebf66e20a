#include "data/Dataset.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>

#include "data/AppError.h"
#include "data/CodePage.h"
#include "data/DbfTable.h"
#include "data/EntryTableLayout.h"
#include "data/EntryRecord.h"
#include "data/LocalSql.h"
#include "data/TableFile.h"
#include "data/TableIndex.h"

namespace quillory {
namespace {

constexpr char kClosedMessage[] = "Cannot perform this operation on a closed dataset";
constexpr char kOpenMessage[] = "Cannot perform this operation on an open dataset";
constexpr char kNotEditingMessage[] = "Dataset not in edit or insert mode";
constexpr char kEmptyMessage[] = "Cannot perform this operation on an empty dataset";
constexpr std::uint32_t kNoRecord = std::numeric_limits<std::uint32_t>::max();

unsigned char FoldAccents(unsigned char c) { return FoldByte(c, true); }
unsigned char FoldAscii(unsigned char c) { return FoldByte(c, false); }

// A scan of the file that keeps the live records whose field matches a LIKE pattern.
struct LikeScan {
  std::size_t record_length;
  std::size_t offset;
  std::size_t width;
  std::string_view pattern;
  unsigned char (*fold)(unsigned char);
  std::vector<std::uint32_t>* rows;
};

void VisitLike(const unsigned char* records, std::uint32_t first, std::uint32_t count,
               void* context) {
  auto* scan = static_cast<LikeScan*>(context);
  for (std::uint32_t i = 0; i < count; ++i, records += scan->record_length) {
    if (records[0] == kDbfDeleted) continue;
    std::string_view raw(reinterpret_cast<const char*>(records) + scan->offset, scan->width);
    if (LikeMatches(TrimFieldValue(raw), scan->pattern, scan->fold))
      scan->rows->push_back(first + i);
  }
}

}  // namespace

struct Dataset::Impl {
  struct FieldInfo {
    std::string name;
    std::string display;
    int width = 0;
    int file_index = -1;  // in the file's layout while open
  };

  Dataset& owner;
  std::vector<FieldInfo> info;
  std::vector<std::unique_ptr<Field>> fields;

  std::shared_ptr<DbfTable> table;
  std::shared_ptr<TableIndex> index;
  std::optional<SelectStatement> statement;  // the query's; none for a table
  int where_file_field = -1;

  // The result: record numbers in file order (ascending). A result without condition follows
  // the index, so that it always shows what the file holds.
  std::vector<std::uint32_t> rows;
  bool whole_table = false;
  std::uint64_t rows_generation = 0;
  int current = -1;  // row index in Browse and Edit

  // The record being edited or inserted.
  std::string buffer;
  std::uint32_t locked = kNoRecord;
  int current_before_insert = -1;

  // The last record read for display.
  mutable std::uint32_t cached_record = kNoRecord;
  mutable std::uint64_t cached_generation = 0;
  mutable std::string cached;

  std::vector<DataLink*> links;
  bool settling = false;

  explicit Impl(Dataset& d) : owner(d) {}

  void AddField(std::string name, std::string display, int width) {
    info.push_back(FieldInfo{std::move(name), std::move(display), width, -1});
    fields.push_back(std::make_unique<Field>(owner, static_cast<int>(fields.size())));
  }

  // --- notifications ---
  template <typename Call>
  void Notify(Call call) {
    const std::vector<DataLink*> copy = links;  // a link may remove itself
    for (DataLink* link : copy) {
      if (std::find(links.begin(), links.end(), link) != links.end()) call(*link);
    }
  }
  void DataSetChanged() {
    Notify([&](DataLink& l) { l.DataSetChanged(owner); });
  }
  void RecordChanged() {
    Notify([&](DataLink& l) { l.RecordChanged(owner); });
  }
  void StateChanged() {
    Notify([&](DataLink& l) { l.StateChanged(owner); });
  }

  // --- the result ---
  unsigned char (*Fold() const)(unsigned char) {
    return index && index->fold_accents ? FoldAccents : FoldAscii;
  }

  void Evaluate() {
    rows.clear();
    const std::vector<std::uint8_t>& keys = index->keys;
    if (!statement || !statement->where_field) {
      whole_table = true;
      rows.reserve(index->live);
      for (std::uint32_t n = 0; n < keys.size(); ++n) {
        if (keys[n] != TableIndex::kDeleted) rows.push_back(n);
      }
    } else {
      whole_table = false;
      const DbfField& field = table->Layout().fields[where_file_field];
      const std::string& pattern = statement->like_pattern;
      const bool on_name1 = field.offset == index->name1_offset;
      const unsigned char first = pattern.empty() ? 0 : static_cast<unsigned char>(pattern[0]);
      const unsigned char key = Fold()(first);
      if (on_name1 && first != 0 && first != '%' && first != '_' && key != ' ' &&
          key != TableIndex::kDeleted) {
        // The index knows every record's first letter: only its candidates need a look, and
        // none at all when the rest of the pattern is only %.
        const bool rest_is_any =
            pattern.size() > 1 && pattern.find_first_not_of('%', 1) == std::string::npos;
        std::string record;
        for (std::uint32_t n = 0; n < keys.size(); ++n) {
          if (keys[n] != key) continue;
          if (!rest_is_any) {
            if (!table->ReadRecord(n, record) || record[0] == kDbfDeleted) continue;
            std::string_view value =
                TrimFieldValue(std::string_view(record).substr(field.offset, field.width));
            if (!LikeMatches(value, pattern, Fold())) continue;
          }
          rows.push_back(n);
        }
      } else {
        LikeScan scan{table->Layout().record_length,
                      static_cast<std::size_t>(field.offset),
                      static_cast<std::size_t>(field.width),
                      pattern,
                      Fold(),
                      &rows};
        table->Scan(0, static_cast<std::uint32_t>(keys.size()), VisitLike, &scan);
      }
    }
    rows_generation = index->generation;
    cached_record = kNoRecord;
  }

  // The row that shows record n, or -1.
  int RowOf(std::uint32_t n) const {
    auto it = std::lower_bound(rows.begin(), rows.end(), n);
    return it != rows.end() && *it == n ? static_cast<int>(it - rows.begin()) : -1;
  }

  // Re-reads the result, keeping the current record (or, when it is gone, its position).
  void Reevaluate() {
    const std::uint32_t was =
        current >= 0 && current < static_cast<int>(rows.size()) ? rows[current] : kNoRecord;
    Evaluate();
    const int row = was == kNoRecord ? -1 : RowOf(was);
    if (row >= 0) {
      current = row;
    } else {
      current = std::min(current, static_cast<int>(rows.size()) - 1);
      if (current < 0 && !rows.empty()) current = 0;
    }
  }

  // A result without condition catches up with changes to the file (ours through the other
  // dataset, or another program's) whenever it is counted or drawn.
  void FollowFile() {
    if (!whole_table || !table) return;
    if (!table->LooksUnchanged()) CatchUpIndex(*index, *table);
    if (rows_generation != index->generation) Reevaluate();
  }

  // --- values ---
  const std::string* RecordOfRow(int row) const {
    if (row < 0 || row >= static_cast<int>(rows.size())) return nullptr;
    const std::uint32_t n = rows[row];
    if (cached_record != n || cached_generation != index->generation) {
      if (!table->ReadRecord(n, cached)) {
        cached_record = kNoRecord;
        return nullptr;
      }
      cached_record = n;
      cached_generation = index->generation;
    }
    return &cached;
  }

  std::string ValueIn(const std::string& record, int field) const {
    const FieldInfo& f = info[field];
    if (f.file_index < 0) return {};
    const DbfField& d = table->Layout().fields[f.file_index];
    return std::string(TrimFieldValue(std::string_view(record).substr(d.offset, d.width)));
  }

  bool Editing() const {
    return owner.state_ == DatasetState::kEdit || owner.state_ == DatasetState::kInsert;
  }

  std::string Value(int field) const {
    if (!table) return {};
    if (Editing()) return ValueIn(buffer, field);
    const std::string* record = RecordOfRow(current);
    return record ? ValueIn(*record, field) : std::string();
  }

  std::string RowValue(int row, int field) const {
    if (!table || field < 0 || field >= static_cast<int>(info.size())) return {};
    if (owner.state_ == DatasetState::kInsert && row == static_cast<int>(rows.size())) {
      return ValueIn(buffer, field);
    }
    if (owner.state_ == DatasetState::kEdit && row == current) return ValueIn(buffer, field);
    const std::string* record = RecordOfRow(row);
    return record ? ValueIn(*record, field) : std::string();
  }

  // --- changes ---
  void RequireOpen() const {
    if (owner.state_ == DatasetState::kInactive) throw AppError(kClosedMessage);
  }

  void Unlock() {
    if (locked != kNoRecord) {
      table->UnlockRecord(locked);
      locked = kNoRecord;
    }
  }

  void SetState(DatasetState state) {
    if (owner.state_ == state) return;
    owner.state_ = state;
    StateChanged();
  }

  // Writes (when Modified) or drops the pending change of Edit or Insert, after asking the
  // links for their text. A failing write leaves the dataset in Edit or Insert as it was.
  void Settle() {
    if (!Editing() || settling) return;
    settling = true;
    try {
      Notify([&](DataLink& l) { l.UpdateData(owner); });
    } catch (...) {
      settling = false;
      throw;
    }
    settling = false;
    if (owner.state_ == DatasetState::kEdit) {
      if (owner.modified_) {
        CatchUpIndex(*index, *table);
        const bool rows_current = rows_generation == index->generation;
        table->UpdateRecord(locked, buffer);
        index->NoteUpdated(*table, locked, buffer);
        // An update leaves the rows as they were (a letter result keeps the record until it is
        // re-read), unless they were behind the file already, another program's change included.
        if (rows_current) rows_generation = index->generation;
      }
      Unlock();
      owner.modified_ = false;
      SetState(DatasetState::kBrowse);
      RecordChanged();
    } else {
      const bool post = owner.modified_;
      if (post) {
        CatchUpIndex(*index, *table);
        bool given = false;
        const std::uint32_t n = table->AppendRecords([&](std::string& record) {
          if (given) return false;
          record = buffer;
          given = true;
          return true;
        });
        index->NoteAppended(*table, n, &buffer, 1);
        if (whole_table) {
          Evaluate();
          current = RowOf(n);
        } else {
          rows.push_back(n);  // a posted record stays in the result until it is re-read
          current = static_cast<int>(rows.size()) - 1;
          rows_generation = index->generation;
        }
      } else {
        current = std::min(current_before_insert, static_cast<int>(rows.size()) - 1);
      }
      owner.modified_ = false;
      buffer.clear();
      SetState(DatasetState::kBrowse);
      DataSetChanged();
    }
  }

  void BeginInsert() {
    buffer.assign(table->Layout().record_length, ' ');
    buffer[0] = kDbfLive;
    current_before_insert = current;
    owner.modified_ = false;
    SetState(DatasetState::kInsert);
    DataSetChanged();
  }

  // Attaches the table file of `path` and checks it; the dataset is still Inactive.
  void Attach(const std::string& path) {
    table = DbfTable::Open(path);
    index = AcquireIndex(*table);
  }

  void Detach() {
    Unlock();
    table.reset();
    index.reset();
    statement.reset();
    rows.clear();
    rows.shrink_to_fit();
    buffer.clear();
    current = -1;
    cached_record = kNoRecord;
    for (FieldInfo& f : info) f.file_index = -1;
  }
};

// ---------------------------------------------------------------------------------------------

Dataset::Dataset(std::string name) : name_(std::move(name)), impl_(std::make_unique<Impl>(*this)) {}

Dataset::~Dataset() {
  if (impl_) impl_->Detach();
}

void Dataset::SetDatabaseName(const std::string& folder) {
  if (Active()) throw AppError(kOpenMessage);
  database_name_ = folder;
}

void Dataset::Open() {
  if (Active()) return;
  DefineFields();
  try {
    OpenResult();
  } catch (...) {
    impl_->Detach();
    throw;
  }
  impl_->current = impl_->rows.empty() ? -1 : 0;
  modified_ = false;
  state_ = DatasetState::kBrowse;
  impl_->StateChanged();
  impl_->DataSetChanged();
}

void Dataset::Close() {
  if (!Active()) return;
  impl_->Detach();
  modified_ = false;
  state_ = DatasetState::kInactive;
  impl_->StateChanged();
  impl_->DataSetChanged();
}

int Dataset::RecordCount() const {
  impl_->RequireOpen();
  impl_->FollowFile();
  return static_cast<int>(impl_->rows.size());
}

bool Dataset::IsEmpty() const { return DisplayRowCount() == 0; }

int Dataset::DisplayRowCount() const {
  if (!Active()) return 0;
  try {
    impl_->FollowFile();
  } catch (const AppError&) {
    // Drawing goes on with what we have; the next operation reports the fault.
  }
  return static_cast<int>(impl_->rows.size()) + (state_ == DatasetState::kInsert ? 1 : 0);
}

int Dataset::RecNo() const {
  if (!Active()) return -1;
  if (state_ == DatasetState::kInsert) return static_cast<int>(impl_->rows.size());
  return impl_->current;
}

void Dataset::MoveTo(int row) {
  impl_->RequireOpen();
  if (row == RecNo()) return;
  impl_->Settle();
  impl_->FollowFile();
  const int last = static_cast<int>(impl_->rows.size()) - 1;
  const int target = last < 0 ? -1 : std::clamp(row, 0, last);
  if (target == impl_->current) return;
  impl_->current = target;
  impl_->RecordChanged();
}

long long Dataset::RecordNumber(int row) const {
  if (!Active() || row < 0 || row >= static_cast<int>(impl_->rows.size())) return -1;
  return impl_->rows[row];
}

std::string Dataset::RowValue(int row, int field_index) const {
  return impl_->RowValue(row, field_index);
}

int Dataset::FieldCount() const {
  const_cast<Dataset*>(this)->DefineFields();
  return static_cast<int>(impl_->fields.size());
}

Field& Dataset::Fields(int index) {
  DefineFields();
  if (index < 0 || index >= static_cast<int>(impl_->fields.size())) {
    throw AppError(Format("%s: Field index out of range", {name_}));
  }
  return *impl_->fields[index];
}

Field* Dataset::FindField(const std::string& name) {
  DefineFields();
  for (std::size_t i = 0; i < impl_->info.size(); ++i) {
    if (EqualsIgnoringCase(impl_->info[i].name, name)) return impl_->fields[i].get();
  }
  return nullptr;
}

Field& Dataset::FieldByName(const std::string& name) {
  Field* field = FindField(name);
  if (!field) throw AppError(Format("%s: Field '%s' not found", {name_, name}));
  return *field;
}

void Dataset::Edit() {
  impl_->RequireOpen();
  if (impl_->Editing()) return;
  impl_->FollowFile();
  if (impl_->rows.empty()) {
    impl_->BeginInsert();
    return;
  }
  const std::uint32_t n = impl_->rows[impl_->current];
  impl_->table->LockRecord(n);
  impl_->locked = n;
  try {
    impl_->table->Probe();  // a count that still reaches the record, read under its lock
    if (!impl_->table->ReadRecord(n, impl_->buffer) || impl_->buffer[0] == kDbfDeleted) {
      throw AppError("The record was deleted by another user");
    }
  } catch (...) {
    impl_->Unlock();
    throw;
  }
  impl_->cached_record = kNoRecord;
  modified_ = false;
  impl_->SetState(DatasetState::kEdit);
  impl_->RecordChanged();  // its values were read again
}

void Dataset::Append() {
  impl_->RequireOpen();
  impl_->Settle();
  impl_->BeginInsert();
}

void Dataset::Post() {
  impl_->RequireOpen();
  impl_->Settle();
}

void Dataset::Refresh() {
  impl_->RequireOpen();
  impl_->Settle();
  SyncIndex(*impl_->index, *impl_->table);
  impl_->Reevaluate();
  impl_->DataSetChanged();
}

void Dataset::Cancel() {
  if (state_ == DatasetState::kEdit) {
    impl_->Unlock();
    impl_->buffer.clear();
    modified_ = false;
    impl_->SetState(DatasetState::kBrowse);
    impl_->RecordChanged();
  } else if (state_ == DatasetState::kInsert) {
    impl_->buffer.clear();
    modified_ = false;
    impl_->current =
        std::min(impl_->current_before_insert, static_cast<int>(impl_->rows.size()) - 1);
    impl_->SetState(DatasetState::kBrowse);
    impl_->DataSetChanged();
  }
}

void Dataset::Delete() {
  impl_->RequireOpen();
  if (state_ == DatasetState::kInsert) {
    Cancel();
    return;
  }
  // The record that goes is the current one as the caller saw it (and had confirmed); the rows
  // are not brought up to date first, which could make another record current.
  if (impl_->rows.empty() || impl_->current < 0) throw AppError(kEmptyMessage);
  const std::uint32_t n = impl_->rows[impl_->current];
  const bool held = impl_->locked == n;
  if (!held) impl_->table->LockRecord(n);
  bool rows_current = false;
  try {
    CatchUpIndex(*impl_->index, *impl_->table);
    rows_current = impl_->rows_generation == impl_->index->generation;
    impl_->table->DeleteRecord(n);
  } catch (...) {
    if (!held) impl_->table->UnlockRecord(n);
    throw;
  }
  impl_->index->NoteDeleted(*impl_->table, n);
  if (held) {
    impl_->Unlock();
  } else {
    impl_->table->UnlockRecord(n);
  }
  impl_->rows.erase(impl_->rows.begin() + impl_->current);
  if (rows_current) impl_->rows_generation = impl_->index->generation;
  impl_->current = std::min(impl_->current, static_cast<int>(impl_->rows.size()) - 1);
  impl_->buffer.clear();
  modified_ = false;
  impl_->SetState(DatasetState::kBrowse);
  impl_->DataSetChanged();
}

std::string Dataset::CodePage() const {
  if (!impl_->table) return "windows-1252";
  return CodePageOfLanguageDriver(impl_->table->Layout().language_driver);
}

void Dataset::AddLink(DataLink* link) {
  if (link && std::find(impl_->links.begin(), impl_->links.end(), link) == impl_->links.end()) {
    impl_->links.push_back(link);
  }
}

void Dataset::RemoveLink(DataLink* link) {
  impl_->links.erase(std::remove(impl_->links.begin(), impl_->links.end(), link),
                     impl_->links.end());
}

// ---------------------------------------------------------------------------------------------

Field::Field(Dataset& owner, int index) : owner_(owner), index_(index) {}

const std::string& Field::FieldName() const { return owner_.impl_->info[index_].name; }

const std::string& Field::DisplayName() const {
  const auto& f = owner_.impl_->info[index_];
  return f.display.empty() ? f.name : f.display;
}

int Field::Size() const { return owner_.impl_->info[index_].width; }

std::string Field::AsString() const { return owner_.impl_->Value(index_); }

void Field::SetAsString(const std::string& text) {
  Dataset::Impl& impl = *owner_.impl_;
  if (!impl.Editing()) throw AppError(kNotEditingMessage);
  const int file_index = impl.info[index_].file_index;
  if (file_index < 0) return;
  PutFieldValue(impl.buffer, impl.table->Layout().fields[file_index], text);
  owner_.modified_ = true;
}

// ---------------------------------------------------------------------------------------------

void Query::ClearSql() {
  Close();
  sql_.clear();
}

void Query::AddSql(const std::string& line) {
  Close();
  sql_.push_back(line);
}

std::string Query::SqlText() const {
  std::string text;
  for (const std::string& line : sql_) {
    if (!text.empty()) text += ' ';
    text += line;
  }
  return text;
}

void Query::DefineFields() {
  if (!impl_->info.empty()) return;
  for (std::string_view name : kQuery1FieldOrder) {
    const EntryField* f = FindEntryField(name);
    impl_->AddField(std::string(f->name), std::string(f->display_label), f->width);
  }
}

void Query::OpenResult() {
  SelectStatement statement = ParseSelect(SqlText());
  const std::string path = FindTableFile(database_name_, statement.table);
  if (path.empty()) throw AppError(MissingTableMessage(database_name_, statement.table));
  impl_->Attach(path);
  const DbfLayout& layout = impl_->table->Layout();
  const std::vector<int> slots = MatchEntryFields(layout, name_);
  for (auto& f : impl_->info) {
    const EntryField* entry = FindEntryField(f.name);
    f.file_index = slots[entry - kEntryFields.data()];
  }
  if (statement.where_field) {
    impl_->where_file_field = layout.FindField(*statement.where_field);
    if (impl_->where_file_field < 0) {
      throw AppError("Invalid SQL statement: no field " + *statement.where_field + " in table " +
                     statement.table + ": " + SqlText());
    }
  }
  impl_->statement = std::move(statement);
  impl_->Evaluate();
}

void Table::SetTableName(const std::string& name) {
  if (Active()) throw AppError(kOpenMessage);
  table_name_ = name;
}

void Table::OpenResult() {
  const std::string path = FindTableFile(database_name_, table_name_);
  if (path.empty()) throw AppError(MissingTableMessage(database_name_, table_name_));
  impl_->Attach(path);
  // A table takes whatever fields the file has. Reopening the same layout keeps its Field
  // objects, so that references to them stay good.
  const DbfLayout& layout = impl_->table->Layout();
  bool same = impl_->info.size() == layout.fields.size();
  for (std::size_t i = 0; same && i < layout.fields.size(); ++i) {
    same = impl_->info[i].name == layout.fields[i].name &&
           impl_->info[i].width == layout.fields[i].width;
  }
  if (same) {
    for (std::size_t i = 0; i < layout.fields.size(); ++i)
      impl_->info[i].file_index = static_cast<int>(i);
    impl_->Evaluate();
    return;
  }
  impl_->info.clear();
  impl_->fields.clear();
  for (std::size_t i = 0; i < layout.fields.size(); ++i) {
    const EntryField* entry = FindEntryField(layout.fields[i].name);
    impl_->AddField(layout.fields[i].name,
                    entry ? std::string(entry->display_label) : std::string(),
                    layout.fields[i].width);
    impl_->info.back().file_index = static_cast<int>(i);
  }
  impl_->Evaluate();
}

}  // namespace quillory

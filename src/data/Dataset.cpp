/*
 * Keeps a cursor over the rows of one table file and moves it between Inactive, Browse, Edit and
 * Insert. Open attaches a result through the subclass's OpenResult, evaluates it and puts the
 * cursor on the first row. Edit and BeginInsert fill one buffer with the locked record or a blank
 * one, Field::SetAsString changes only that buffer, and Settle writes it to the file and then
 * tells the index and the rows. MoveTo, Append, SortRows, Refresh and Post settle a pending change
 * first; Close, Cancel and Delete drop it.
 */
#include "data/Dataset.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "data/AppError.h"
#include "data/CodePage.h"
#include "data/DatasetResult.h"
#include "data/DbfTable.h"
#include "data/EntryRecord.h"
#include "data/EntryTableLayout.h"
#include "data/LocalSql.h"
#include "data/TableFile.h"
#include "data/TableIndex.h"

namespace quillory {
namespace {

constexpr char kClosedMessage[] = "Cannot perform this operation on a closed dataset";
constexpr char kOpenMessage[] = "Cannot perform this operation on an open dataset";
constexpr char kNotEditingMessage[] = "Dataset not in edit or insert mode";
constexpr char kEmptyMessage[] = "Cannot perform this operation on an empty dataset";
constexpr std::uint32_t kNoRecord = DatasetResult::kNoRecord;

}  // namespace

// The dataset's state machine around its result: the fields, the record being edited or
// inserted (with the lock held on the file while editing), and the links to notify.
struct Dataset::Impl {
  Dataset& owner;
  std::vector<FieldInfo> info;
  std::vector<std::unique_ptr<Field>> fields;
  DatasetResult result;

  // The record being edited or inserted.
  std::string buffer;
  // The record whose file lock this dataset holds, or kNoRecord. Unlock resets it, so calling
  // Unlock twice is harmless.
  std::uint32_t locked = kNoRecord;
  // The row to return to when an insert is dropped; -1 when no row was current.
  int current_before_insert = -1;

  // The links are not owned: whoever adds one must remove it before destroying it.
  std::vector<DataLink*> links;
  // True while the links are being asked for their text, so that a link whose answer leads back
  // into Settle does not start a second one.
  bool settling = false;

  explicit Impl(Dataset& d) : owner(d) {}

  // --- notifications ---
  template <typename Call>
  void Notify(Call call) {
    const std::vector<DataLink*> copy = links;  // a link may remove itself
    for (DataLink* link : copy) {
      // Looked up again because an earlier link in this round may have removed, and even
      // destroyed, a later one. A link added during the round is first called in the next.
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

  // --- values ---
  std::string ValueIn(const std::string& record, int field) const {
    const FieldInfo& f = info[field];
    // A field the open file has no column for reads as empty; Detach puts every field in this
    // state.
    if (f.file_index < 0) return {};
    const DbfField& d = result.Layout().fields[f.file_index];
    return std::string(TrimFieldValue(std::string_view(record).substr(d.offset, d.width)));
  }

  bool Editing() const {
    return owner.state_ == DatasetState::kEdit || owner.state_ == DatasetState::kInsert;
  }

  std::string Value(int field) const {
    if (!result.Attached()) return {};
    // While editing, values come from the buffer, so bound controls show the pending text and not
    // what the file still holds.
    if (Editing()) return ValueIn(buffer, field);
    const std::string* record = result.RecordOfRow(result.Current());
    return record ? ValueIn(*record, field) : std::string();
  }

  std::string RowValue(int row, int field) const {
    if (!result.Attached() || field < 0 || field >= static_cast<int>(info.size())) return {};
    // The record being inserted shows as one extra row after the result: with five rows it is row
    // 5, the number RecNo gives and the one DisplayRowCount makes room for.
    if (owner.state_ == DatasetState::kInsert && row == result.Count()) {
      return ValueIn(buffer, field);
    }
    if (owner.state_ == DatasetState::kEdit && row == result.Current()) {
      return ValueIn(buffer, field);
    }
    const std::string* record = result.RecordOfRow(row);
    return record ? ValueIn(*record, field) : std::string();
  }

  // --- changes ---
  void RequireOpen() const {
    if (owner.state_ == DatasetState::kInactive) throw AppError(kClosedMessage);
  }

  void Unlock() {
    if (locked != kNoRecord) {
      result.File().UnlockRecord(locked);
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
      // Must come before modified_ is read, because a link that writes its text through
      // SetAsString sets that flag.
      Notify([&](DataLink& l) { l.UpdateData(owner); });
    } catch (...) {
      // Without this reset, one failing link would make each later Settle return at once and the
      // change could never be posted.
      settling = false;
      throw;
    }
    settling = false;
    if (owner.state_ == DatasetState::kEdit) {
      // The write comes before Unlock and the state change: if it throws, the lock, the buffer and
      // modified_ are all still there for another Post or a Cancel.
      if (owner.modified_) WriteEdited();
      Unlock();
      owner.modified_ = false;
      SetState(DatasetState::kBrowse);
      RecordChanged();
    } else {
      if (owner.modified_) {
        WriteInserted();
      } else {
        // The rows may have become fewer meanwhile: a former row 4 with three rows left gives row
        // 2, and an empty result gives -1.
        result.SetCurrent(std::min(current_before_insert, result.Count() - 1));
      }
      owner.modified_ = false;
      buffer.clear();
      SetState(DatasetState::kBrowse);
      DataSetChanged();
    }
  }

  // An update leaves the rows as they were (a letter result keeps the record until it is read
  // again), unless they were behind the file already, another program's change included.
  void WriteEdited() {
    // Asked before the update, since afterwards this program's own write could not be told from
    // another's. The index is told only once the file has taken the record.
    const bool in_step = result.CatchUpBeforeWrite();
    result.File().UpdateRecord(locked, buffer);
    result.Index().NoteUpdated(result.File(), locked, buffer);
    result.OwnWriteSeen(in_step);
  }

  void WriteInserted() {
    result.CatchUpBeforeWrite();
    bool given = false;
    // The callback supplies the buffer on its first call and ends the batch on the second, so
    // exactly one record is appended. n, its record number, is known only from this call on.
    const std::uint32_t n = result.File().AppendRecords([&](std::string& record) {
      if (given) return false;
      record = buffer;
      given = true;
      return true;
    });
    result.Index().NoteAppended(result.File(), n, &buffer, 1);
    result.PostedRecord(n);
  }

  void BeginInsert() {
    // A new record is all blanks behind its live mark in byte 0. It exists only in the buffer, and
    // no lock is taken, until Settle appends it.
    buffer.assign(result.Layout().record_length, ' ');
    buffer[0] = kDbfLive;
    current_before_insert = result.Current();
    owner.modified_ = false;
    SetState(DatasetState::kInsert);
    // The whole row set is announced, not just the record, because DisplayRowCount has grown by
    // one.
    DataSetChanged();
  }

  void Detach() {
    // The lock is released while the file is still attached. The field list itself stays, so Field
    // references survive a Close.
    if (result.Attached()) Unlock();
    locked = kNoRecord;
    result.Detach();
    buffer.clear();
    for (FieldInfo& f : info) f.file_index = -1;
  }
};

// ---------------------------------------------------------------------------------------------

Dataset::Dataset(std::string name) : name_(std::move(name)), impl_(std::make_unique<Impl>(*this)) {}

// Releases a held lock and drops a pending change; the links are not told.
Dataset::~Dataset() {
  if (impl_) impl_->Detach();
}

// A Field knows only its position, so info and fields must grow and be cleared together.
void Dataset::AddField(std::string name, std::string display, int width, int file_index) {
  impl_->info.push_back(FieldInfo{std::move(name), std::move(display), width, file_index});
  impl_->fields.push_back(std::make_unique<Field>(*this, static_cast<int>(impl_->fields.size())));
}

// Destroys the Field objects, which ends the life of references handed out by Fields or
// FieldByName.
void Dataset::ClearFields() {
  impl_->info.clear();
  impl_->fields.clear();
}

std::span<Dataset::FieldInfo> Dataset::FieldInfos() { return impl_->info; }

DatasetResult& Dataset::Result() { return impl_->result; }

void Dataset::SetDatabaseName(const std::string& folder) {
  if (Active()) throw AppError(kOpenMessage);
  database_name_ = folder;
}

void Dataset::Open() {
  if (Active()) return;
  // The field list comes first because Query's OpenResult maps the fields already defined to the
  // file's columns.
  DefineFields();
  try {
    // state_ is still Inactive here, so if attaching or evaluating throws, Detach is enough to
    // leave the dataset closed, and no link hears of the attempt.
    OpenResult();
    impl_->result.Evaluate();
  } catch (...) {
    impl_->Detach();
    throw;
  }
  impl_->result.SetCurrent(impl_->result.Empty() ? -1 : 0);
  modified_ = false;
  state_ = DatasetState::kBrowse;
  impl_->StateChanged();
  impl_->DataSetChanged();
}

// Drops a pending Edit or Insert without asking the links for their text; a caller that wants to
// keep it must Post first.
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
  impl_->result.FollowFile();
  return impl_->result.Count();
}

int Dataset::DisplayRowCount() const {
  if (!Active()) return 0;
  try {
    impl_->result.FollowFile();
  } catch (const AppError&) {
    // Drawing goes on with what we have; the next operation reports the fault.
  }
  return impl_->result.Count() + (state_ == DatasetState::kInsert ? 1 : 0);
}

int Dataset::RecNo() const {
  if (!Active()) return -1;
  if (state_ == DatasetState::kInsert) return impl_->result.Count();
  return impl_->result.Current();
}

void Dataset::MoveTo(int row) {
  impl_->RequireOpen();
  // Going to the row already current returns before Settle, so an edit in progress there stays
  // open.
  if (row == RecNo()) return;
  impl_->Settle();
  DatasetResult& result = impl_->result;
  // The last row is worked out after settling and following the file, as both can change the
  // count. With four rows, row 9 becomes 3 and row -2 becomes 0.
  result.FollowFile();
  const int last = result.Count() - 1;
  const int target = last < 0 ? -1 : std::clamp(row, 0, last);
  if (target == result.Current()) return;
  result.SetCurrent(target);
  impl_->RecordChanged();
}

int Dataset::RowOfRecord(long long n) const {
  // The range is checked before narrowing to 32 bits; otherwise 4294967297 would be taken for
  // record 1.
  if (!Active() || n < 0 || n >= DatasetResult::kNoRecord) return -1;
  return impl_->result.RowOf(static_cast<std::uint32_t>(n));
}

void Dataset::SortRows(int field_index, bool descending) {
  impl_->RequireOpen();
  impl_->Settle();
  // Left unset for an index out of range or a field without a column, which hands SortBy no sort
  // at all. The sort stores the file's column number, which SortField maps back to a field index.
  std::optional<DatasetResult::Sort> sort;
  if (field_index >= 0 && field_index < static_cast<int>(impl_->info.size()) &&
      impl_->info[field_index].file_index >= 0) {
    sort = DatasetResult::Sort{impl_->info[field_index].file_index, descending};
  }
  impl_->result.SortBy(sort);
  impl_->DataSetChanged();
}

int Dataset::SortField() const {
  const auto& sort = impl_->result.Sorting();
  if (!Active() || !sort) return -1;
  for (std::size_t i = 0; i < impl_->info.size(); ++i) {
    if (impl_->info[i].file_index == sort->file_field) return static_cast<int>(i);
  }
  return -1;
}

bool Dataset::SortDescending() const {
  const auto& sort = impl_->result.Sorting();
  return Active() && sort && sort->descending;
}

void Dataset::PutInNameOrder(std::vector<std::uint32_t>& records) const {
  if (!Active()) return;
  impl_->result.FollowIndex();
  impl_->result.Index().PutInNameOrder(records);
}

// Gives -1 for the row being inserted, since it lies past the result and has no record number yet.
long long Dataset::RecordNumber(int row) const {
  if (!Active() || row < 0 || row >= impl_->result.Count()) return -1;
  return impl_->result.RecordAt(row);
}

std::string Dataset::RowValue(int row, int field_index) const {
  return impl_->RowValue(row, field_index);
}

int Dataset::FieldCount() const {
  // The field list is built on first use, so fields can be asked for before the dataset is opened.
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

// Matches names without regard to ASCII case and returns null when there is none, where
// FieldByName raises.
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
  DatasetResult& result = impl_->result;
  result.FollowFile();
  // With no record to edit, Edit starts an insert, so the state afterwards may be Insert.
  if (result.Empty()) {
    impl_->BeginInsert();
    return;
  }
  const std::uint32_t n = result.RecordAt(result.Current());
  // The lock is taken before the record is read, so the buffer starts from values another user can
  // no longer change. It is noted in `locked` at once, so that a failed read below can release it.
  result.File().LockRecord(n);
  impl_->locked = n;
  try {
    result.File().Probe();  // a count that still reaches the record, read under its lock
    if (!result.File().ReadRecord(n, impl_->buffer) || impl_->buffer[0] == kDbfDeleted) {
      throw AppError("The record was deleted by another user");
    }
  } catch (...) {
    impl_->Unlock();
    throw;
  }
  result.ForgetReadRecord();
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
  // Runs after Settle, so the user's own change is already in the file when the index and the rows
  // are brought up to date.
  SyncIndex(impl_->result.Index(), impl_->result.File());
  impl_->result.Reevaluate();
  impl_->DataSetChanged();
}

void Dataset::Cancel() {
  if (state_ == DatasetState::kEdit) {
    impl_->Unlock();
    impl_->buffer.clear();
    modified_ = false;
    // The state changes before RecordChanged, so links read the stored record again and not the
    // emptied buffer.
    impl_->SetState(DatasetState::kBrowse);
    impl_->RecordChanged();
  } else if (state_ == DatasetState::kInsert) {
    impl_->buffer.clear();
    modified_ = false;
    // The cursor is put back before the state changes, because links told of Browse may read the
    // current row at once.
    impl_->result.SetCurrent(std::min(impl_->current_before_insert, impl_->result.Count() - 1));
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
  DatasetResult& result = impl_->result;
  if (result.Empty() || result.Current() < 0) throw AppError(kEmptyMessage);
  const std::uint32_t n = result.RecordAt(result.Current());
  DbfTable& file = result.File();
  // In Edit the lock is already held. It is then not taken twice, and if the delete fails it
  // stays, so the edit can go on.
  const bool held = impl_->locked == n;
  if (!held) file.LockRecord(n);
  bool in_step = false;
  try {
    in_step = result.CatchUpBeforeWrite();
    file.DeleteRecord(n);
  } catch (...) {
    if (!held) file.UnlockRecord(n);
    throw;
  }
  // Index and rows are changed only after the file has accepted the deletion; on failure both
  // still show the record.
  result.Index().NoteDeleted(file, n);
  if (held) {
    impl_->Unlock();
  } else {
    file.UnlockRecord(n);
  }
  result.DropRow(result.Current(), in_step);
  impl_->buffer.clear();
  modified_ = false;
  impl_->SetState(DatasetState::kBrowse);
  impl_->DataSetChanged();
}

std::string Dataset::CodePage() const {
  if (!impl_->result.Attached()) return std::string(kWindows1252);
  return impl_->result.Layout().code_page;
}

void Dataset::AddLink(DataLink* link) {
  // A null link is ignored, and a second add of the same link too, so no link is called twice in
  // one round.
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
  // Table fields whose name is no known entry field have an empty label and show their file name.
  return f.display.empty() ? f.name : f.display;
}

int Field::Size() const { return owner_.impl_->info[index_].width; }

std::string Field::AsString() const { return owner_.impl_->Value(index_); }

void Field::SetAsString(const std::string& text) {
  Dataset::Impl& impl = *owner_.impl_;
  if (!impl.Editing()) throw AppError(kNotEditingMessage);
  const int file_index = impl.info[index_].file_index;
  // Text for a field without a column is dropped, and the record does not count as modified.
  if (file_index < 0) return;
  const DbfLayout& layout = impl.result.Layout();
  PutFieldValue(impl.buffer, layout.fields[file_index], text, layout.code_page);
  // Set even when the text equals the old value, so Settle writes the record in that case too.
  owner_.modified_ = true;
}

// ---------------------------------------------------------------------------------------------

void Query::ClearSql() {
  // The open rows belong to the old statement, so changing the text closes the query first, as
  // AddSql does.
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
    // Lines are joined by a blank, so "select *" and "from T" do not run together into one word.
    if (!text.empty()) text += ' ';
    text += line;
  }
  return text;
}

void Query::DefineFields() {
  if (!FieldInfos().empty()) return;
  for (std::string_view name : kQuery1FieldOrder) {
    // Each name in kQuery1FieldOrder must be one FindEntryField knows, since the pointer is used
    // unchecked.
    const EntryField* f = FindEntryField(name);
    AddField(std::string(f->name), std::string(f->display_label), f->width);
  }
}

void Query::OpenResult() {
  SelectStatement statement = ParseSelect(SqlText());
  const std::string path = FindTableFile(database_name_, statement.table);
  if (path.empty())
    throw AppError(MissingTableMessage(database_name_, statement.table), ErrorKind::kMissing);
  Result().Attach(path);
  const DbfLayout& layout = Result().Layout();
  const std::vector<int> slots = MatchEntryFields(layout, name_);
  for (FieldInfo& f : FieldInfos()) {
    const EntryField* entry = FindEntryField(f.name);
    // slots is indexed by position in kEntryFields, which the pointer difference gives: the third
    // entry field takes slots[2], its column in this file.
    f.file_index = slots[entry - kEntryFields.data()];
  }
  if (statement.where_field) {
    // Looked up among the file's columns, so the condition may name one that the query does not
    // show. An unknown name raises, and Open then detaches the file.
    const int where = layout.FindField(*statement.where_field);
    if (where < 0) {
      throw AppError("Invalid SQL statement: no field " + *statement.where_field + " in table " +
                     statement.table + ": " + SqlText());
    }
    Result().SetCondition(where, statement.like_pattern, statement.like_escape);
  }
}

void Table::SetTableName(const std::string& name) {
  if (Active()) throw AppError(kOpenMessage);
  table_name_ = name;
}

void Table::OpenResult() {
  const std::string path = FindTableFile(database_name_, table_name_);
  if (path.empty())
    throw AppError(MissingTableMessage(database_name_, table_name_), ErrorKind::kMissing);
  Result().Attach(path);
  Result().SetFileOrder(true);
  // A table takes whatever fields the file has. Reopening the same layout keeps its Field
  // objects, so that references to them stay good.
  const DbfLayout& layout = Result().Layout();
  std::span<FieldInfo> info = FieldInfos();
  // Names and widths must match in order. Even then the column numbers are assigned again, because
  // Detach set them to -1.
  bool same = info.size() == layout.fields.size();
  for (std::size_t i = 0; same && i < layout.fields.size(); ++i) {
    same = info[i].name == layout.fields[i].name && info[i].width == layout.fields[i].width;
  }
  if (same) {
    for (std::size_t i = 0; i < layout.fields.size(); ++i) info[i].file_index = static_cast<int>(i);
    return;
  }
  // With another layout the Field objects are replaced, and references from the earlier opening
  // are no longer valid.
  ClearFields();
  for (std::size_t i = 0; i < layout.fields.size(); ++i) {
    const EntryField* entry = FindEntryField(layout.fields[i].name);
    AddField(layout.fields[i].name, entry ? std::string(entry->display_label) : std::string(),
             layout.fields[i].width, static_cast<int>(i));
  }
}

}  // namespace quillory

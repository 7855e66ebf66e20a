/*
 * Snapshots a record flagged deleted, and later clears the flag only if the file still holds the
 * same bytes. Each step opens the table anew, so the snapshot itself carries the folder and record
 * number between them. The list only stores snapshots and never touches the file.
 */
#include "data/DeletedEntries.h"

#include "data/AppError.h"
#include "data/DbfTable.h"
#include "data/EntryRecord.h"
#include "data/EntryTableLayout.h"
#include "data/TableFile.h"

namespace quillory {
namespace {

std::shared_ptr<DbfTable> OpenFolderTable(const std::string& folder) {
  const std::string path = FindTableFile(folder, std::string(kTableFileName));
  if (path.empty())
    throw AppError(MissingTableMessage(folder, std::string(kTableFileName)), ErrorKind::kMissing);
  return DbfTable::Open(path);
}

}  // namespace

std::optional<DeletedEntry> ReadDeletedEntry(const std::string& folder, long long n) {
  // Without the upper bound the cast would wrap: 4294967296 would read record 0.
  if (n < 0 || n > 0xFFFFFFFFll) return std::nullopt;
  auto table = OpenFolderTable(folder);
  table->Probe();
  DeletedEntry entry{folder, static_cast<std::uint32_t>(n), {}};
  if (!table->ReadRecord(entry.record, entry.bytes) || entry.bytes[0] != kDbfDeleted) {
    return std::nullopt;
  }
  return entry;
}

RestoreOutcome RestoreDeletedEntry(const DeletedEntry& entry) {
  auto table = OpenFolderTable(entry.folder);
  try {
    table->LockRecord(entry.record);
  } catch (const AppError& e) {
    if (e.Kind() == ErrorKind::kLocked) return RestoreOutcome::kLocked;
    throw;
  }
  // Declared after table, so it unlocks before this reference to the table goes, on return or
  // throw.
  struct Unlock {
    DbfTable& table;
    std::uint32_t n;
    ~Unlock() { table.UnlockRecord(n); }
  } unlock{*table, entry.record};
  // Read under the lock, after a fresh look at the count: a pack may have shortened the file.
  table->Probe();
  std::string now;
  // The flag byte counts too: a record already restored differs there and gives kChanged.
  if (!table->ReadRecord(entry.record, now) || now != entry.bytes) return RestoreOutcome::kChanged;
  table->UndeleteRecord(entry.record);
  return RestoreOutcome::kRestored;
}

void UndoDeleteList::Push(DeletedEntry entry) {
  ForgetOtherFolders(entry.folder);
  entries_.push_back(std::move(entry));
}

void UndoDeleteList::ForgetOtherFolders(const std::string& folder) {
  // The last entry speaks for all, since Push never mixes folders.
  if (!entries_.empty() && entries_.back().folder != folder) entries_.clear();
}

}  // namespace quillory

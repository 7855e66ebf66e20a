#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quillory {

// Undo Delete. A delete only sets a record's deletion flag, so until another program packs the
// table the entry is still there, byte for byte, and clearing the flag brings it back. What the
// program remembers of a delete is the record's number and its bytes as the file held them right
// after the delete; before clearing the flag it checks, under the record's lock, that the file
// still holds exactly those bytes there, so that it never revives a record that another program
// wrote over, packed away or replaced.

// One delete made by this program.
struct DeletedEntry {
  std::string folder;    // the datasets' DatabaseName at the time
  std::uint32_t record;  // record number from 0
  std::string bytes;     // the whole record as the file held it after the delete, flag '*'
};

// The entry that record n of folder's VESK.DBF holds now, when it is a deleted one; nullopt when
// the record is live or beyond the file. Raises AppError when the table cannot be opened.
std::optional<DeletedEntry> ReadDeletedEntry(const std::string& folder, long long n);

enum class RestoreOutcome {
  kRestored,  // the flag is clear again; the entry is live
  kChanged,   // the record is no longer the deleted entry (packed, rewritten, restored already)
  kLocked,    // another user holds the record's lock: nothing done, it may work later
};

// Clears the deletion flag of the entry's record if, and only if, the record still holds the
// remembered bytes; otherwise changes nothing. Raises AppError when the table cannot be opened or
// written.
RestoreOutcome RestoreDeletedEntry(const DeletedEntry& entry);

// The deletes that can be taken back, the most recent last. The list belongs to one folder: a
// delete in, or a look from, another folder forgets the others first.
// Threads: ReadDeletedEntry and RestoreDeletedEntry open the table themselves and may run on any
// thread; a list belongs to one thread (the window's).
class UndoDeleteList {
 public:
  void Push(DeletedEntry entry);
  void ForgetOtherFolders(const std::string& folder);
  bool Empty() const { return entries_.empty(); }
  const DeletedEntry& Last() const { return entries_.back(); }
  void PopLast() { entries_.pop_back(); }
  std::size_t Size() const { return entries_.size(); }

 private:
  std::vector<DeletedEntry> entries_;
};

}  // namespace quillory

#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "data/DbfFormat.h"

namespace quillory {

// What tells us whether another program changed the file since we last looked: its size and
// modification time, the header's record count, and the header's layout.
struct FileSignature {
  std::uint64_t size = 0;
  std::int64_t mtime_ns = 0;
  std::uint32_t record_count = 0;
  std::uint32_t header_length = 0;
  std::uint32_t record_length = 0;
  bool operator==(const FileSignature&) const = default;
};

// One open table file: its descriptor (its own open file description, so its locks are its
// own), its checked layout, and the record reads and crash-safe writes.
//
// Locks are open-file-description locks at the byte offsets that Clipper-style xBase engines use
// beyond the end of the file, so that other copies of the program and other xBase programs on
// this host keep out of each other's way; nothing is ever written there:
//   1,000,000,000        the header / append lock, held while a record is appended;
//   1,000,000,000 + n    the lock of record n (counted from 1), held while it is edited.
// Closing another descriptor of the same file (Table1's, say) never drops them.
//
// Every change is flushed with fdatasync before the call returns. Nothing rewrites the file:
//   update: the record's values in place (its deletion flag untouched);
//   delete: the record's deletion flag;
//   append: see AppendRecords: three steps, each flushed, so that an append cut short at any
//           point is invisible both to readers that go by the header's count and to readers
//           that read records up to the end of the file or its 0x1A.
// A failed append gives the file back its old length and bytes.
class DbfTable {
 public:
  // Opens and checks the file; raises AppError naming the file and the fault. The table's code
  // page (Layout().code_page) is the one its .cpg names when there is one beside it, else its
  // language driver's: a .cpg that disagrees with the language driver wins, as it does for the
  // dBase readers that honour one, since whoever wrote the .cpg knew what they wrote.
  static std::shared_ptr<DbfTable> Open(const std::string& path);
  // The code page of the table's text, as DbfLayout::code_page.
  const std::string& CodePage() const { return layout_.code_page; }
  ~DbfTable();
  DbfTable(const DbfTable&) = delete;
  DbfTable& operator=(const DbfTable&) = delete;

  const std::string& Path() const { return path_; }
  const DbfLayout& Layout() const { return layout_; }
  std::uint32_t RecordCount() const { return layout_.record_count; }
  dev_t Device() const { return device_; }
  ino_t Inode() const { return inode_; }
  int Descriptor() const { return fd_; }
  // How many writes this process has made to this file (by device and inode) through any
  // DbfTable so far; grows with every write and change of length, failed ones included.
  std::uint64_t WritesByThisProcess() const;

  // Looks at the file again: re-reads the header's count and checks that the file still holds
  // that many records. Raises when the file became inconsistent, its layout changed, or its
  // name now leads to another file (or none).
  FileSignature Probe();
  // The signature as of the last Probe or own change.
  const FileSignature& Signature() const { return signature_; }
  // Only the size and modification time (one fstat); for a cheap "did anything change?".
  bool LooksUnchanged() const;

  // Reads record n into out (record_length bytes). False when the file no longer holds it or
  // the count of the last Probe does not reach it.
  bool ReadRecord(std::uint32_t n, std::string& out) const;
  // Reads the records [first, first + count) into out with one read, as far as the count of the
  // last Probe and the file reach; returns how many were read whole. Safe to call from another
  // thread while this one only reads.
  std::uint32_t ReadRecords(std::uint32_t first, std::uint32_t count, std::string& out) const;

  // Calls visit(bytes of record `first`, first, count) for consecutive runs of the records
  // [first, last), read through a read-only mapping; record k of a run starts at
  // (k - first) * record_length. Raises when the file is shortened under the scan instead of
  // crashing. visit must not raise, nor own anything that needs destroying.
  using ScanVisitor = void (*)(const unsigned char* records, std::uint32_t first,
                               std::uint32_t count, void* context);
  void Scan(std::uint32_t first, std::uint32_t last, ScanVisitor visit, void* context) const;

  // Writes the values of record n (everything after the deletion flag) in place. Raises "The
  // record was deleted by another user" when the count of the last Probe does not reach it or
  // its flag says deleted, and writes nothing then.
  void UpdateRecord(std::uint32_t n, const std::string& record);
  // Sets the deletion flag of record n; raises as UpdateRecord when the count does not reach it.
  void DeleteRecord(std::uint32_t n);
  // Clears it again (the values untouched); the caller has checked, under the record's lock,
  // that the record is the one it deleted.
  void UndeleteRecord(std::uint32_t n);
  // Appends records (each record_length bytes, flag included) under the header lock, after
  // re-reading the count from the file. `fill` is called for i = 0, 1, ... with a buffer to fill
  // and returns false when there are no more. Returns the number of the first new record; the
  // new records are count() .. count()+appended-1 afterwards. If fill raises or a write or a
  // flush fails, the file is given back as it was (length, header, bytes after the records) and
  // the error raised, so that nothing of the batch is part of the table.
  //
  // The write order (each step flushed with fdatasync before the next):
  //   1. the records, every one flagged deleted ('*'), and a new 0x1A after them. The count
  //      does not reach them, and readers that ignore the count skip deleted records;
  //   2. the header's date and count. Counting readers now see the records, as deleted ones;
  //   3. each record's own flag (normally ' '), one byte per record: the change that makes it
  //      part of the table for every kind of reader at once.
  // A cut before step 3 leaves nothing visible; a cut during step 3 of a batch of several
  // records can leave the first of them visible, whole, to every reader alike. No order of
  // writes does better for a batch: a counting reader and one reading to the 0x1A look at
  // different bytes (the count, the first flag), so no single write can show a whole batch to
  // both. A single record (what the program's Add appends) is all or nothing.
  std::uint32_t AppendRecords(const std::function<bool(std::string& record)>& fill);

  // Record locks (record n counted from 0). LockRecord raises "Record locked by another user".
  void LockRecord(std::uint32_t n);
  void UnlockRecord(std::uint32_t n);

 private:
  DbfTable() = default;
  void RequireWritable() const;
  void RequireLiveRecord(std::uint32_t n) const;
  void WriteAt(const void* data, std::size_t size, std::uint64_t offset);
  void Sync();
  void Truncate(std::uint64_t size);
  struct AppendUndo;
  void GiveBack(const AppendUndo& undo) noexcept;
  void Stamp();  // the fstat half of the signature

  std::string path_;
  int fd_ = -1;
  bool writable_ = false;
  dev_t device_ = 0;
  ino_t inode_ = 0;
  DbfLayout layout_;
  FileSignature signature_;
};

// What the engine does to table files, step by step, for tests that check the write order or
// rebuild what a power cut could leave behind: every write (offset and bytes), flush and change
// of length, told after it succeeded, in the order made. None is set outside such tests.
class WriteObserver {
 public:
  virtual ~WriteObserver() = default;
  virtual void Wrote(const std::string& path, std::uint64_t offset, const char* data,
                     std::size_t size) = 0;
  virtual void Synced(const std::string& path) = 0;
  virtual void Truncated(const std::string& path, std::uint64_t size) = 0;
};
// Sets the observer of every table's writes (nullptr for none); returns the previous one.
WriteObserver* SetWriteObserver(WriteObserver* observer);

// Told with true when an append starts to wait for the append lock another copy holds (never
// when the lock is free at once) and with false when the wait is over, however it ended, so
// that a program can show that it is waiting. Returns the previous hook.
using LockWaitHook = void (*)(bool waiting);
LockWaitHook SetLockWaitHook(LockWaitHook hook);

}  // namespace quillory

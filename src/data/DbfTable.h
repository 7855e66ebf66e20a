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
//   append: see AppendRecords: steps each flushed, and for a batch a note that lets the next
//           open finish it, so that an append cut short at any point is whole or invisible to
//           readers that go by the header's count and to readers that read records up to the
//           end of the file or its 0x1A.
// A failed append gives the file back its old length and bytes.
//
// Threads: one object is used by one thread at a time; ReadRecord, ReadRecords and Scan may run
// on other threads at once while no thread writes through the object (EntrySearch reads through a
// table of its own). Separate objects, on any threads, may work on the same file: the locks keep
// their writes apart as they keep two processes'. The count of this process's writes, the write
// observer and the lock-wait hook are safe from any thread. Scan's SIGBUS handler is shared by
// the scans of every thread (installed by the first that runs, put back by the last).
class DbfTable {
 public:
  // Opens and checks the file; raises AppError naming the file and the fault. Opened for
  // writing, it finishes or takes back a batch append that was cut short (see AppendRecords).
  // The table's code page (Layout().code_page) is the one its .cpg names when there is one
  // beside it, else its language driver's: a .cpg that disagrees with the language driver
  // wins, as it does for the dBase readers that honour one, since whoever wrote the .cpg knew
  // what they wrote.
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
  // re-reading the count from the file. `fill` is called for i = 0, 1, ... with a buffer of
  // record_length blanks to fill and returns false when there are no more. Returns the number of the first new record; the
  // new records are count() .. count()+appended-1 afterwards. If fill raises or a write or a
  // flush fails, the file is given back as it was (length, header, bytes after the records) and
  // the error raised, so that nothing of the batch is part of the table. Raises too when the
  // path no longer names the file written once the last write is done (another program renamed
  // a file over it): the records then went into a file that nobody will open again.
  //
  // The write order for a batch of several records (each step flushed with fdatasync):
  //   1. the records, the first flagged 0x1A and the others with their own flags, and a 0x1A
  //      after them, each megabyte of them after a note that they are under way (32 bytes,
  //      ending the file, where every reader ignores it). The count does not reach them, and
  //      readers that read to the end of the file stop at the first one's 0x1A (written and
  //      flushed there before, if it was not);
  //   2. the note of the whole batch (first record, number, the first's own flag) in its place;
  //   3. the first record's own flag, one byte: readers to the end of the file now see the whole
  //      batch, counting readers still none of it;
  //   4. the header's date and count: now every reader sees the whole batch;
  //   5. the note cut off again.
  // A kill or power cut before step 3 leaves the batch invisible to every reader; after it,
  // counting readers may miss a batch that readers to the end of the file see, until the table
  // is next opened for writing or appended to: the note tells that open to finish the batch
  // (steps 4 and 5) once the first flag is written, or to cut its records off when it is not,
  // so that the file is then byte for byte what it was before the append or what it became.
  // No record within the count is ever flagged 0x1A.
  // A single record (what the program's Add appends) needs no note: it is written flagged
  // deleted ('*'), then the count, then its own flag, and is all or nothing for every reader.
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
  // Finishes, or takes back, a batch whose append was cut short after its note (see
  // AppendRecords); the caller holds the header lock and has probed the file.
  void FinishInterruptedBatch();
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

#pragma once

namespace quillory {

// Tells whether a process other than this one wrote to a file, so that a reading of the file
// taken right after our own write (within the file time's clock tick, when size, time and count
// cannot tell our write from a later one) can still be trusted without reading it all again.
//
// On Linux it is an fanotify mark on the file's inode (FAN_MODIFY, reported with the writer's
// process id; an unprivileged listener gets 0 for any other process, which is just as telling).
// Every write(2), pwrite(2) or truncate by any process on this host queues an event before the
// call returns. It is not Active() where it cannot see every writer: on a kernel without
// unprivileged fanotify (before 5.13), when the mark limits are spent, and on file systems that
// other hosts may write to (NFS, SMB, FUSE, ...).
//
// The one kind of writer it cannot see: a process that changes the file through a shared
// writable memory mapping (mmap with MAP_SHARED and PROT_WRITE) queues no event at all, and its
// stores move the file's modification time at most once per page between two write-backs (the
// first store into a clean page, on file systems that stamp it at all). Such a change is seen,
// by the file time as without the watch, only when it is such a first store; any other is not
// seen until some other change moves the size, time or count. No program that shares a table with
// us (xBase programs, the Python dBase readers, spreadsheets) writes that way: they write with
// write(2).
//
// The mark is on the inode, so the watch keeps seeing writes after the descriptor it was made
// from is closed. QUILLORY_NO_WRITE_WATCH=1 in the environment turns it off (for tests of the
// path without it).
class ForeignWriteWatch {
 public:
  // Threads: one object is used by one thread at a time; TurnOffInThisProcess from any thread.
  // Starts watching the file open on fd.
  explicit ForeignWriteWatch(int fd);
  ~ForeignWriteWatch();
  ForeignWriteWatch(const ForeignWriteWatch&) = delete;
  ForeignWriteWatch& operator=(const ForeignWriteWatch&) = delete;

  // For a process that reads a table once and ends (the companion tool's reading commands): a
  // watch would see nothing in its life, and the kernel takes a grace period to release one, which
  // the process's exit waits for (15 ms on a busy host, three times a small table's whole work).
  // Watches made after the call are not active.
  static void TurnOffInThisProcess();

  bool Active() const { return fanotify_fd_ >= 0; }
  // Reads the events queued since the last call: true when any came from another process or
  // some were lost (the queue overflowed), and always when the watch is not active.
  bool ForeignWritesSince();

 private:
  int fanotify_fd_ = -1;
};

}  // namespace quillory

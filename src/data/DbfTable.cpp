#include "data/DbfTable.h"

#include <fcntl.h>
#include <setjmp.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

#include "data/AppError.h"
#include "data/TableFile.h"

namespace quillory {
namespace {

// A file's modification time in nanoseconds, as the signature keeps it.
std::int64_t ModificationTimeNs(const struct stat& st) {
  return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
}

constexpr off_t kLockBase = 1'000'000'000;

// The note an append of several records keeps after the records' closing 0x1A, as the last
// bytes of the file, while it writes them and makes them part of the table (see AppendRecords):
//   0  "QBATCH01"   8  first record (LE32)   12  number of records (LE32)
//   16 the first record's own flag   17 1 once every record is on the disk, else 0
//   18 zeros   24 FNV-1a hash of bytes 0..23 (LE64)
// Every reader ignores bytes after the 0x1A, so it changes nothing for them; the hash tells a
// note cut short by a power cut from a whole one.
constexpr std::size_t kBatchNoteSize = 32;
constexpr char kBatchNoteMagic[] = "QBATCH01";

std::uint64_t Fnv1a(const unsigned char* data, std::size_t size) {
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (std::size_t i = 0; i < size; ++i) hash = (hash ^ data[i]) * 0x100000001b3ull;
  return hash;
}

void PutLe(unsigned char* p, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) p[i] = static_cast<unsigned char>(value >> (8 * i));
}

std::string MakeBatchNote(std::uint32_t first, std::uint32_t count, char first_flag,
                          bool complete) {
  unsigned char note[kBatchNoteSize] = {};
  std::memcpy(note, kBatchNoteMagic, 8);
  PutLe(note + 8, first, 4);
  PutLe(note + 12, count, 4);
  note[16] = static_cast<unsigned char>(first_flag);
  note[17] = complete ? 1 : 0;
  PutLe(note + 24, Fnv1a(note, 24), 8);
  return std::string(reinterpret_cast<const char*>(note), kBatchNoteSize);
}

struct BatchNote {
  std::uint32_t first = 0;
  std::uint32_t count = 0;
  char first_flag = kDbfLive;
  bool complete = false;
};

bool ParseBatchNote(const unsigned char* note, BatchNote& out) {
  std::uint64_t hash = 0;
  for (int i = 7; i >= 0; --i) hash = hash << 8 | note[24 + i];
  if (std::memcmp(note, kBatchNoteMagic, 8) != 0 || hash != Fnv1a(note, 24)) return false;
  out.first = ReadLe32(note + 8);
  out.count = ReadLe32(note + 12);
  out.first_flag = static_cast<char>(note[16]);
  out.complete = note[17] == 1;
  return out.count >= 1 && static_cast<std::uint64_t>(out.first) + out.count <= 0xFFFFFFFFu;
}

constexpr auto kHeaderLockPatience = std::chrono::seconds(5);

std::atomic<WriteObserver*> write_observer{nullptr};
std::atomic<LockWaitHook> lock_wait_hook{nullptr};

// Tells the hook that a wait began, and that it ended when this goes out of scope.
class WaitNotice {
 public:
  void Begin() {
    if (begun_) return;
    begun_ = true;
    hook_ = lock_wait_hook.load();
    if (hook_) hook_(true);
  }
  ~WaitNotice() {
    if (begun_ && hook_) hook_(false);
  }

 private:
  bool begun_ = false;
  LockWaitHook hook_ = nullptr;
};

// Writes this process made to each file (device, inode) through any DbfTable: what lets the
// file's index tell a write it was told of from one made through another DbfTable that did not
// tell it, which the file's size, time and count may not show within one clock tick.
std::mutex own_writes_mutex;
std::map<std::pair<dev_t, ino_t>, std::uint64_t>& OwnWrites() {
  static auto* writes = new std::map<std::pair<dev_t, ino_t>, std::uint64_t>();
  return *writes;
}
void CountOwnWrite(dev_t device, ino_t inode) {
  std::lock_guard<std::mutex> guard(own_writes_mutex);
  ++OwnWrites()[{device, inode}];
}

// Result of one OFD lock request: locked, held by someone else, or locks unsupported here.
enum class LockResult { kLocked, kBusy, kUnsupported };

LockResult OfdLock(int fd, short type, off_t start) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = start;
  lock.l_len = 1;
  lock.l_pid = 0;  // required for open-file-description locks
  if (fcntl(fd, F_OFD_SETLK, &lock) == 0) return LockResult::kLocked;
  if (errno == EAGAIN || errno == EACCES) return LockResult::kBusy;
  return LockResult::kUnsupported;  // e.g. a file system without byte-range locks
}

// The header lock held for one append; released however the append ends.
class HeaderLock {
 public:
  HeaderLock(int fd, const std::string& path) : fd_(fd) {
    const auto give_up = std::chrono::steady_clock::now() + kHeaderLockPatience;
    WaitNotice notice;
    for (;;) {
      LockResult r = OfdLock(fd_, F_WRLCK, kLockBase);
      if (r == LockResult::kLocked) {
        held_ = true;
        return;
      }
      if (r == LockResult::kUnsupported) return;
      if (std::chrono::steady_clock::now() > give_up) {
        throw AppError("Table " + path + " is locked by another user");
      }
      notice.Begin();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  ~HeaderLock() {
    if (held_) OfdLock(fd_, F_UNLCK, kLockBase);
  }
  HeaderLock(const HeaderLock&) = delete;
  HeaderLock& operator=(const HeaderLock&) = delete;

 private:
  int fd_;
  bool held_ = false;
};

// A shortened file under a mapping raises SIGBUS on access; the scan turns that into an error.
// The handler is the process's, but the jump is the scanning thread's own: a SIGBUS is delivered
// to the thread that touched the page, which jumps back into its own scan. Scans on several
// threads at once share one installation, counted: the first installs it, the last puts the
// handler from before back, so that no scan ends another's protection.
thread_local sigjmp_buf* scan_jump = nullptr;
std::mutex bus_handler_mutex;
int bus_handler_users = 0;         // scans running now, on any thread
struct sigaction bus_previous {};  // the handler before the first of them

void OnBusError(int signal, siginfo_t* info, void* context) {
  if (scan_jump) siglongjmp(*scan_jump, 1);
  // Not a scan's page: what the process had before decides.
  if ((bus_previous.sa_flags & SA_SIGINFO) && bus_previous.sa_sigaction != nullptr) {
    bus_previous.sa_sigaction(signal, info, context);
    return;
  }
  if (bus_previous.sa_handler != SIG_DFL && bus_previous.sa_handler != SIG_IGN &&
      bus_previous.sa_handler != nullptr) {
    bus_previous.sa_handler(signal);
    return;
  }
  ::signal(signal, SIG_DFL);
  raise(signal);
}

// Holds the SIGBUS handler installed for as long as it lives.
class BusErrorHandler {
 public:
  BusErrorHandler() {
    std::lock_guard<std::mutex> guard(bus_handler_mutex);
    if (bus_handler_users++ > 0) return;
    struct sigaction action {};
    action.sa_sigaction = OnBusError;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    sigaction(SIGBUS, &action, &bus_previous);
  }
  ~BusErrorHandler() {
    std::lock_guard<std::mutex> guard(bus_handler_mutex);
    if (--bus_handler_users == 0) sigaction(SIGBUS, &bus_previous, nullptr);
  }
  BusErrorHandler(const BusErrorHandler&) = delete;
  BusErrorHandler& operator=(const BusErrorHandler&) = delete;
};

// Plain calls with no objects to destroy, so that the jump out of them is sound. The caller
// holds a BusErrorHandler.
bool GuardedScan(const unsigned char* base, std::uint32_t first, std::uint32_t last,
                 std::uint32_t record_length, DbfTable::ScanVisitor visit, void* context) {
  sigjmp_buf jump;
  bool ok = true;
  if (sigsetjmp(jump, 1) == 0) {
    scan_jump = &jump;
    // Runs of 64K records keep the visitor's loop tight and its output short.
    constexpr std::uint32_t kRun = 1u << 16;
    for (std::uint32_t n = first; n < last;) {
      const std::uint32_t count = std::min(kRun, last - n);
      visit(base + static_cast<std::size_t>(n - first) * record_length, n, count, context);
      n += count;
    }
  } else {
    ok = false;
  }
  scan_jump = nullptr;
  return ok;
}

std::string ReadHead(int fd, std::uint64_t file_size) {
  std::string head(kDbfPrefixSize, '\0');
  ssize_t got = pread(fd, head.data(), head.size(), 0);
  head.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  std::size_t want = DbfHeaderBytesWanted(head, file_size);
  if (want > head.size()) {
    head.resize(want);
    got = pread(fd, head.data(), want, 0);
    head.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  }
  return head;
}

}  // namespace

std::shared_ptr<DbfTable> DbfTable::Open(const std::string& path) {
  std::shared_ptr<DbfTable> table(new DbfTable());
  table->path_ = path;
  table->fd_ = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  table->writable_ = table->fd_ >= 0;
  if (table->fd_ < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) {
    table->fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  }
  if (table->fd_ < 0) {
    throw SystemFault("Cannot open table " + path, errno);
  }
  struct stat st {};
  if (fstat(table->fd_, &st) != 0) throw SystemFault("Cannot open table " + path, errno);
  if (!S_ISREG(st.st_mode)) throw AppError("Cannot open table " + path + ": not a file");
  table->device_ = st.st_dev;
  table->inode_ = st.st_ino;
  std::string head = ReadHead(table->fd_, static_cast<std::uint64_t>(st.st_size));
  table->layout_ = ParseDbfHeader(head, static_cast<std::uint64_t>(st.st_size), path);
  table->layout_.code_page = CodePageOfTableFile(path, table->layout_.code_page);
  table->signature_.size = static_cast<std::uint64_t>(st.st_size);
  table->signature_.mtime_ns = ModificationTimeNs(st);
  table->signature_.record_count = table->layout_.record_count;
  table->signature_.header_length = table->layout_.header_length;
  table->signature_.record_length = table->layout_.record_length;
  // Only a file longer than its records and end marker can hold an append's note.
  if (table->writable_ &&
      table->signature_.size >=
          table->layout_.RecordOffset(table->layout_.record_count) + 1 + kBatchNoteSize) {
    // Under the append lock, so that the batch of a copy that is still appending is left to it;
    // a copy that was killed holds no lock any more. Where there are no locks, an open cannot
    // tell the two apart and leaves the batch to the next append.
    if (OfdLock(table->fd_, F_WRLCK, kLockBase) == LockResult::kLocked) {
      try {
        table->Probe();
        table->FinishInterruptedBatch();
      } catch (...) {
        OfdLock(table->fd_, F_UNLCK, kLockBase);
        throw;
      }
      OfdLock(table->fd_, F_UNLCK, kLockBase);
    }
  }
  return table;
}

void DbfTable::FinishInterruptedBatch() {
  const std::uint64_t size = signature_.size;
  const std::uint32_t count = layout_.record_count;
  if (size < layout_.RecordOffset(count) + 1 + kBatchNoteSize) return;
  unsigned char bytes[kBatchNoteSize];
  BatchNote note;
  if (pread(fd_, bytes, sizeof bytes, static_cast<off_t>(size - kBatchNoteSize)) !=
          static_cast<ssize_t>(sizeof bytes) ||
      !ParseBatchNote(bytes, note)) {
    return;  // no note, or one cut short before the batch could show
  }
  const std::uint64_t end = layout_.RecordOffset(note.first + note.count);
  char flag = 0, marker = 0;
  if (end + 1 + kBatchNoteSize != size ||
      pread(fd_, &flag, 1, static_cast<off_t>(layout_.RecordOffset(note.first))) != 1 ||
      pread(fd_, &marker, 1, static_cast<off_t>(end)) != 1) {
    return;  // the file changed since, in ways the note does not describe
  }
  const char end_of_file = static_cast<char>(kDbfEndOfFile);
  const bool reached = count == note.first + note.count;
  if (note.complete && marker == end_of_file &&
      (reached || (count == note.first && flag != end_of_file))) {
    // The first record's flag or the count made the batch visible to some reader, so it is
    // finished. Its records were flushed before the note was written.
    if (!reached) {
      const std::string header = DbfDateAndCount(note.first + note.count);
      WriteAt(header.data(), header.size(), 1);
      Sync();
      layout_.record_count = signature_.record_count = note.first + note.count;
    } else if (flag == end_of_file) {
      WriteAt(&note.first_flag, 1, layout_.RecordOffset(note.first));
      Sync();
    }
    Truncate(end + 1);
    Sync();
  } else if (count == note.first && flag == end_of_file) {
    // The count never reached it and the end marker before it hides it from every reader:
    // nobody saw it, and it goes, giving its space back (a kill while the records were being
    // written leaves them so too).
    Truncate(layout_.RecordOffset(count) + 1);
    Sync();
  }
  Stamp();
}

DbfTable::~DbfTable() {
  if (fd_ >= 0) ::close(fd_);
}

void DbfTable::Stamp() {
  struct stat st {};
  if (fstat(fd_, &st) != 0) throw SystemFault("Cannot read table " + path_, errno);
  signature_.size = static_cast<std::uint64_t>(st.st_size);
  signature_.mtime_ns = ModificationTimeNs(st);
}

bool DbfTable::LooksUnchanged() const {
  struct stat st {};
  if (fstat(fd_, &st) != 0) return false;
  return static_cast<std::uint64_t>(st.st_size) == signature_.size &&
         ModificationTimeNs(st) == signature_.mtime_ns;
}

FileSignature DbfTable::Probe() {
  // The count first, the size after it: an append writes its records before the count, so a
  // size taken later always holds the records counted. The other order could take another
  // copy's new count with the size from before its records and call the file damaged.
  unsigned char prefix[kDbfPrefixSize];
  ssize_t got = pread(fd_, prefix, sizeof prefix, 0);
  if (got != static_cast<ssize_t>(sizeof prefix)) {
    throw AppError(DamagedTableMessage(path_, "the file is too short to hold its header"),
                   ErrorKind::kDamaged);
  }
  Stamp();
  // Some programs save a table as a new file renamed over the old one; our descriptor would go
  // on reading, and writing, the old file that nobody will open again.
  struct stat by_name {};
  if (stat(path_.c_str(), &by_name) != 0 || by_name.st_dev != device_ || by_name.st_ino != inode_) {
    throw AppError("Table " + path_ + " was replaced or removed by another program; open it again");
  }
  const std::uint32_t count = ReadLe32(prefix + 4);
  const std::uint32_t header_length = ReadLe16(prefix + 8);
  const std::uint32_t record_length = ReadLe16(prefix + 10);
  if (header_length != layout_.header_length || record_length != layout_.record_length) {
    throw AppError("Table " + path_ + " was restructured by another program; open it again");
  }
  if (layout_.RecordOffset(count) > signature_.size) {
    throw AppError(DamagedTableMessage(
                       path_, ShortFileFault(count, signature_.size, header_length, record_length)),
                   ErrorKind::kDamaged);
  }
  layout_.record_count = count;
  signature_.record_count = count;
  return signature_;
}

bool DbfTable::ReadRecord(std::uint32_t n, std::string& out) const {
  if (n >= layout_.record_count) return false;  // bytes beyond the count belong to no record
  out.resize(layout_.record_length);
  const ssize_t got =
      pread(fd_, out.data(), out.size(), static_cast<off_t>(layout_.RecordOffset(n)));
  return got == static_cast<ssize_t>(out.size());
}

std::uint32_t DbfTable::ReadRecords(std::uint32_t first, std::uint32_t count,
                                    std::string& out) const {
  if (first >= layout_.record_count) {
    out.clear();
    return 0;
  }
  count = std::min(count, layout_.record_count - first);
  out.resize(static_cast<std::size_t>(count) * layout_.record_length);
  std::size_t got = 0;
  while (got < out.size()) {
    const ssize_t r = pread(fd_, out.data() + got, out.size() - got,
                            static_cast<off_t>(layout_.RecordOffset(first) + got));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    got += static_cast<std::size_t>(r);
  }
  const auto whole = static_cast<std::uint32_t>(got / layout_.record_length);
  out.resize(static_cast<std::size_t>(whole) * layout_.record_length);
  return whole;
}

void DbfTable::Scan(std::uint32_t first, std::uint32_t last, ScanVisitor visit,
                    void* context) const {
  // Mapped a window at a time: the pages of a mapping count as the process's memory for as long
  // as it lasts, and a scan of a large table must not hold the whole file at once.
  constexpr std::uint64_t kWindowBytes = 4u << 20;
  const std::uint32_t window =
      static_cast<std::uint32_t>(std::max<std::uint64_t>(1, kWindowBytes / layout_.record_length));
  const std::uint64_t page = static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
  for (std::uint32_t from = first; from < last;) {
    const std::uint32_t to = from + std::min(window, last - from);
    const std::uint64_t begin = layout_.RecordOffset(from);
    const std::uint64_t end = layout_.RecordOffset(to);
    const std::uint64_t map_begin = begin / page * page;
    const std::size_t map_size = static_cast<std::size_t>(end - map_begin);
    void* map =
        mmap(nullptr, map_size, PROT_READ, MAP_SHARED, fd_, static_cast<off_t>(map_begin));
    if (map == MAP_FAILED) throw SystemFault("Cannot read table " + path_, errno);
    madvise(map, map_size, MADV_SEQUENTIAL);
    const BusErrorHandler handler;
    const bool ok = GuardedScan(static_cast<const unsigned char*>(map) + (begin - map_begin),
                                from, to, layout_.record_length, visit, context);
    munmap(map, map_size);
    if (!ok) {
      throw AppError("Table " + path_ + " was shortened by another program while being read");
    }
    from = to;
  }
}

void DbfTable::RequireWritable() const {
  if (!writable_) throw AppError("Table " + path_ + " is read-only");
}

std::uint64_t DbfTable::WritesByThisProcess() const {
  std::lock_guard<std::mutex> guard(own_writes_mutex);
  auto it = OwnWrites().find({device_, inode_});
  return it == OwnWrites().end() ? 0 : it->second;
}

void DbfTable::WriteAt(const void* data, std::size_t size, std::uint64_t offset) {
  CountOwnWrite(device_, inode_);  // before the write: a failed one may still have changed bytes
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t put = pwrite(fd_, p, size, static_cast<off_t>(offset));
    if (put < 0) {
      if (errno == EINTR) continue;
      throw SystemFault("Cannot write table " + path_, errno);
    }
    if (WriteObserver* observer = write_observer.load()) {
      observer->Wrote(path_, offset, p, static_cast<std::size_t>(put));
    }
    p += put;
    size -= static_cast<std::size_t>(put);
    offset += static_cast<std::uint64_t>(put);
  }
}

void DbfTable::Sync() {
  if (fdatasync(fd_) != 0) throw SystemFault("Cannot write table " + path_, errno);
  if (WriteObserver* observer = write_observer.load()) observer->Synced(path_);
}

void DbfTable::Truncate(std::uint64_t size) {
  CountOwnWrite(device_, inode_);
  if (ftruncate(fd_, static_cast<off_t>(size)) != 0)
    throw SystemFault("Cannot write table " + path_, errno);
  if (WriteObserver* observer = write_observer.load()) observer->Truncated(path_, size);
}

WriteObserver* SetWriteObserver(WriteObserver* observer) {
  return write_observer.exchange(observer);
}

LockWaitHook SetLockWaitHook(LockWaitHook hook) { return lock_wait_hook.exchange(hook); }

void DbfTable::RequireLiveRecord(std::uint32_t n) const {
  // A record that another program removed (a pack shortens the file) or marked deleted while
  // we held it: writing to it would report success for a change that nobody will ever see.
  char flag = 0;
  if (n >= layout_.record_count ||
      pread(fd_, &flag, 1, static_cast<off_t>(layout_.RecordOffset(n))) != 1 ||
      flag == kDbfDeleted) {
    throw AppError("The record was deleted by another user");
  }
}

void DbfTable::UpdateRecord(std::uint32_t n, const std::string& record) {
  RequireWritable();
  RequireLiveRecord(n);
  WriteAt(record.data() + 1, layout_.record_length - 1, layout_.RecordOffset(n) + 1);
  WriteAt(DbfDateAndCount(0).data(), 3, 1);  // the date only; the count is the appender's
  Sync();
  Stamp();
}

void DbfTable::DeleteRecord(std::uint32_t n) {
  RequireWritable();
  if (n >= layout_.record_count) throw AppError("The record was deleted by another user");
  WriteAt(&kDbfDeleted, 1, layout_.RecordOffset(n));
  WriteAt(DbfDateAndCount(0).data(), 3, 1);
  Sync();
  Stamp();
}

void DbfTable::UndeleteRecord(std::uint32_t n) {
  RequireWritable();
  if (n >= layout_.record_count) throw AppError("The record was deleted by another user");
  WriteAt(&kDbfLive, 1, layout_.RecordOffset(n));
  WriteAt(DbfDateAndCount(0).data(), 3, 1);
  Sync();
  Stamp();
}

// What an append changes, kept so that a failed one can put the file back as it was.
struct DbfTable::AppendUndo {
  std::uint64_t old_size = 0;  // the file's length before the append
  std::uint64_t start = 0;     // where the first new record goes
  std::string tail;            // the old bytes from there to the end (normally the one 0x1A)
  std::string header;          // the old date and count (bytes 1..7)
  bool header_written = false;
};

// Best effort on a file that has just failed a write: each step is tried whatever became of
// the one before. The old count goes back first, so that no counting reader ever sees the
// records again, then the length, then the bytes that stood where the records began.
void DbfTable::GiveBack(const AppendUndo& undo) noexcept {
  auto attempt = [](auto&& step) {
    try {
      step();
    } catch (const AppError&) {
    }
  };
  if (undo.header_written) {
    attempt([&] { WriteAt(undo.header.data(), undo.header.size(), 1); });
    attempt([&] { Sync(); });
  }
  attempt([&] { Truncate(undo.old_size); });
  if (!undo.tail.empty()) attempt([&] { WriteAt(undo.tail.data(), undo.tail.size(), undo.start); });
  attempt([&] { Sync(); });
  attempt([&] { Stamp(); });
}

std::uint32_t DbfTable::AppendRecords(const std::function<bool(std::string& record)>& fill) {
  RequireWritable();
  HeaderLock lock(fd_, path_);
  // Another copy may have appended since we last looked: its count is the one that counts. A
  // batch that a killed copy left half-shown is finished first, or ours would bury it.
  Probe();
  FinishInterruptedBatch();
  const std::uint32_t first = layout_.record_count;
  const std::uint32_t record_length = layout_.record_length;

  AppendUndo undo;
  undo.old_size = signature_.size;
  undo.start = layout_.RecordOffset(first);
  undo.tail.resize(static_cast<std::size_t>(undo.old_size - undo.start));
  undo.header.resize(7);
  if (pread(fd_, undo.tail.data(), undo.tail.size(), static_cast<off_t>(undo.start)) !=
          static_cast<ssize_t>(undo.tail.size()) ||
      pread(fd_, undo.header.data(), undo.header.size(), 1) != 7) {
    throw SystemFault("Cannot read table " + path_, errno);
  }

  // The flag the first record is to have in the end; on the disk it is '*' (a single record)
  // or 0x1A (a batch) until its step.
  char first_flag = kDbfLive;
  bool single = false;
  std::uint32_t appended = 0;
  try {
    // Records go out in batches of about a megabyte; each ends with a 0x1A that the next one
    // overwrites.
    const std::size_t batch_records = std::max<std::size_t>(1, (1u << 20) / record_length);
    std::string batch;
    batch.reserve(batch_records * record_length + 1);  // the records and an end marker
    std::string record;
    bool more = true;
    while (more) {
      batch.clear();
      std::size_t in_batch = 0;
      while (in_batch < batch_records) {
        record.assign(record_length, ' ');
        if (!fill(record)) {
          more = false;
          break;
        }
        record.resize(record_length, ' ');
        batch += record;
        ++in_batch;
      }
      if (in_batch == 0) break;
      if (static_cast<std::uint64_t>(first) + appended + in_batch > 0xFFFFFFFFu) {
        throw AppError("Table " + path_ + " cannot hold more records");
      }
      if (appended == 0) {
        first_flag = batch[0];
        single = !more && in_batch == 1;
        if (!single && (undo.tail.empty() || undo.tail[0] != static_cast<char>(kDbfEndOfFile))) {
          // The end marker must stand where the batch begins before any of it is written,
          // whatever part of the writes a power cut keeps.
          const char marker = static_cast<char>(kDbfEndOfFile);
          WriteAt(&marker, 1, undo.start);
          Sync();
        }
        batch[0] = single ? kDbfDeleted : static_cast<char>(kDbfEndOfFile);
      }
      batch += static_cast<char>(kDbfEndOfFile);
      const auto so_far = static_cast<std::uint32_t>(appended + in_batch);
      if (!single) {
        // A note that the records are under way goes first, at the end they will have: a kill
        // can cut a large write short, and an open then still finds the note and takes the
        // records off again.
        const std::string note = MakeBatchNote(first, so_far, first_flag, false);
        WriteAt(note.data(), note.size(), layout_.RecordOffset(first + so_far) + 1);
      }
      WriteAt(batch.data(), batch.size(), layout_.RecordOffset(first + appended));
      appended = so_far;
    }
    if (appended == 0) return first;  // nothing was written
    const std::uint64_t end = layout_.RecordOffset(first + appended);
    if (!single) {
      // Bytes an older program left after the records would keep the note from ending the file.
      if (undo.old_size > end + 1 + kBatchNoteSize) Truncate(end + 1 + kBatchNoteSize);
      // The records must be on the disk before the note that lets an open finish the batch.
      Sync();
      const std::string note = MakeBatchNote(first, appended, first_flag, true);
      WriteAt(note.data(), note.size(), end + 1);
    }
    // The records (and the note) must be on the disk before anything makes them visible.
    Sync();
    const std::string header = DbfDateAndCount(first + appended);
    if (single) {
      undo.header_written = true;
      WriteAt(header.data(), header.size(), 1);
      Sync();
      WriteAt(&first_flag, 1, undo.start);  // one byte: never torn
      Sync();
    } else {
      // One byte, never torn: readers to the end of the file now see the whole batch, counting
      // readers still none of it. No record within the count is ever flagged 0x1A, which the
      // strictest readers refuse.
      WriteAt(&first_flag, 1, undo.start);
      Sync();
      undo.header_written = true;
      WriteAt(header.data(), header.size(), 1);
      Sync();
      Truncate(end + 1);  // the note
      Sync();
    }
  } catch (...) {
    GiveBack(undo);
    throw;
  }
  layout_.record_count = first + appended;
  signature_.record_count = layout_.record_count;
  Stamp();
  // A program that saves the table as a new file renamed over this one (as packing programs
  // do) may have done so while we wrote: then every record went into a file nobody will open.
  struct stat by_name {};
  if (stat(path_.c_str(), &by_name) != 0 || by_name.st_dev != device_ || by_name.st_ino != inode_) {
    const bool one = appended == 1;
    throw AppError("Table " + path_ + " was replaced or removed by another program while " +
                   (one ? "an entry was" : std::to_string(appended) + " entries were") +
                   " added to it, so " + (one ? "it" : "they") + " went into the old file and " +
                   (one ? "is" : "are") + " not in the table; open it again and add " +
                   (one ? "it" : "them") + " again");
  }
  return first;
}

void DbfTable::LockRecord(std::uint32_t n) {
  RequireWritable();
  if (OfdLock(fd_, F_WRLCK, kLockBase + 1 + static_cast<off_t>(n)) == LockResult::kBusy) {
    throw AppError("Record locked by another user", ErrorKind::kLocked);
  }
}

void DbfTable::UnlockRecord(std::uint32_t n) {
  OfdLock(fd_, F_UNLCK, kLockBase + 1 + static_cast<off_t>(n));
}

}  // namespace quillory

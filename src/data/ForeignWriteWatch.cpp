#include "data/ForeignWriteWatch.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

#ifdef __linux__
#include <sys/fanotify.h>
#include <sys/vfs.h>
#endif

namespace quillory {
namespace {

#ifdef __linux__
// File systems whose every writer is a process of this host, so that fanotify sees them all.
bool LocalFileSystem(int fd) {
  struct statfs fs {};
  if (fstatfs(fd, &fs) != 0) return false;
  switch (static_cast<unsigned long>(fs.f_type)) {
    case 0xEF53:      // ext2, ext3, ext4
    case 0x58465342:  // xfs
    case 0x9123683E:  // btrfs
    case 0x01021994:  // tmpfs
    case 0xF2F52010:  // f2fs
    case 0x4d44:      // FAT
    case 0x2011BAB0:  // exFAT
    case 0x5346544e:  // NTFS (ntfs3)
      return true;
    default:
      return false;
  }
}
#endif

std::atomic<bool> turned_off_in_process{false};

bool TurnedOff() {
  if (turned_off_in_process.load()) return true;
  const char* off = std::getenv("QUILLORY_NO_WRITE_WATCH");
  return off != nullptr && std::strcmp(off, "1") == 0;
}

}  // namespace

void ForeignWriteWatch::TurnOffInThisProcess() { turned_off_in_process.store(true); }

ForeignWriteWatch::ForeignWriteWatch(int fd) {
#ifdef __linux__
  if (TurnedOff() || !LocalFileSystem(fd)) return;
  // FAN_REPORT_FID is what lets a user without privileges watch an inode.
  const int fan =
      fanotify_init(FAN_CLASS_NOTIF | FAN_REPORT_FID | FAN_NONBLOCK | FAN_CLOEXEC, O_RDONLY);
  if (fan < 0) return;
  if (fanotify_mark(fan, FAN_MARK_ADD, FAN_MODIFY, fd, nullptr) != 0) {
    ::close(fan);
    return;
  }
  fanotify_fd_ = fan;
#else
  (void)fd;
#endif
}

ForeignWriteWatch::~ForeignWriteWatch() {
  if (fanotify_fd_ >= 0) ::close(fanotify_fd_);
}

bool ForeignWriteWatch::ForeignWritesSince() {
#ifdef __linux__
  if (fanotify_fd_ < 0) return true;
  const pid_t self = getpid();
  bool foreign = false;
  // Events from one process on one file merge while they wait, so the queue stays short.
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(fanotify_fd_, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && errno == EAGAIN) break;  // drained
    if (got <= 0) return true;              // unreadable: trust nothing
    // The events lie back to back, and one with a file handle is not a multiple of eight bytes
    // long: the header of each is copied out rather than read in place, misaligned.
    const auto size = static_cast<std::size_t>(got);
    fanotify_event_metadata event{};
    for (std::size_t at = 0; size - at >= sizeof event; at += event.event_len) {
      std::memcpy(&event, buffer + at, sizeof event);
      if (event.event_len < sizeof event || event.event_len > size - at) {
        foreign = true;  // not an event as the kernel writes them: trust nothing
        break;
      }
      if ((event.mask & FAN_Q_OVERFLOW) != 0 || event.pid != self) foreign = true;
    }
  }
  return foreign;
#else
  return true;
#endif
}

}  // namespace quillory

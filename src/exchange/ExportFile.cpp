// Writing an export's file so that nothing the user has is lost on the way: a temporary file
// renamed over the target, links followed, stale temporaries cleared, in-place writing where the
// folder forbids a new file.
#include "exchange/ExportFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>

#include "data/AppError.h"
#include "data/FileLinks.h"

namespace quillory {
namespace {

constexpr std::string_view kTemporaryMark = ".quillory-";

std::string NameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Whether a name is one of our temporary files for `name`: ".<name>.quillory-" and six
// characters of mkstemp's alphabet.
bool IsTemporaryOf(std::string_view candidate, const std::string& name) {
  const std::size_t prefix = 1 + name.size() + kTemporaryMark.size();
  if (candidate.size() != prefix + 6 || candidate[0] != '.' ||
      candidate.substr(1, name.size()) != name ||
      candidate.substr(1 + name.size(), kTemporaryMark.size()) != kTemporaryMark) {
    return false;
  }
  for (char c : candidate.substr(prefix)) {
    if (!(std::isalnum(static_cast<unsigned char>(c)))) return false;
  }
  return true;
}

// Locks the whole of an open file for writing, as an export holds its temporary file; false
// when another holds it.
bool Lock(int fd, bool wait) {
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  while (::fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &lock) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

// Whether `path` still names the file open as fd.
bool StillNamed(int fd, const std::string& path) {
  struct stat open_file {
  }, named{};
  return ::fstat(fd, &open_file) == 0 && ::lstat(path.c_str(), &named) == 0 &&
         open_file.st_dev == named.st_dev && open_file.st_ino == named.st_ino;
}

// Removes the temporary files of exports to `target` that were killed: those no export holds.
void RemoveStaleTemporaries(const std::string& target) {
  const std::string folder = FolderOf(target), name = NameOf(target);
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  while (const dirent* entry = ::readdir(dir)) {
    if (!IsTemporaryOf(entry->d_name, name)) continue;
    const std::string path = folder + "/" + entry->d_name;
    const int fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) continue;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && Lock(fd, false) &&
        StillNamed(fd, path)) {
      ::unlink(path.c_str());
    }
    ::close(fd);
  }
  ::closedir(dir);
}

void WriteAll(int fd, std::string_view data, off_t at, int* error) {
  while (!data.empty()) {
    const ssize_t put = ::pwrite(fd, data.data(), data.size(), at);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      *error = put < 0 ? errno : ENOSPC;
      return;
    }
    data.remove_prefix(static_cast<std::size_t>(put));
    at += put;
  }
}

}  // namespace

ExportFile::ExportFile(const std::string& path) : path_(path), target_(FollowLinks(path)) {
  struct stat info {};
  if (::stat(target_.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
    if (S_ISDIR(info.st_mode)) Fail(EISDIR);
    way_ = Way::kDirect;
    OpenTarget(O_WRONLY);
    return;
  }
  RemoveStaleTemporaries(target_);
  CreateTemporary();
}

ExportFile::~ExportFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!committed_ && way_ == Way::kTemporary) ::unlink(temp_.c_str());
}

void ExportFile::OpenTarget(int flags) {
  while ((fd_ = ::open(target_.c_str(), flags | O_CLOEXEC)) < 0) {
    if (errno != EINTR) Fail(errno);
  }
}

void ExportFile::CreateTemporary() {
  for (;;) {
    std::string temp =
        FolderOf(target_) + "/." + NameOf(target_) + std::string(kTemporaryMark) + "XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
      const int error = errno;
      if (error == EACCES || error == EPERM) {
        // A folder the user may not write: the file itself, written in place, if it may be.
        fd_ = ::open(target_.c_str(), O_RDWR | O_CLOEXEC);
        if (fd_ < 0) fd_ = ::open(target_.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd_ >= 0) {
          way_ = Way::kInPlace;
          return;
        }
      }
      throw SystemFault("Cannot create " + path_, error);
    }
    // Locked at once, so that another export's clearing leaves it alone; if one cleared it
    // between its making and the lock, make another.
    if (Lock(fd, true) && StillNamed(fd, temp)) {
      fd_ = fd;
      temp_ = std::move(temp);
      return;
    }
    ::close(fd);
  }
}

void ExportFile::Write(std::string_view data) {
  if (way_ == Way::kInPlace) {
    held_ += data;
    return;
  }
  while (!data.empty()) {
    const ssize_t put = ::write(fd_, data.data(), data.size());
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) Fail(errno);
    data.remove_prefix(static_cast<std::size_t>(put));
  }
}

void ExportFile::Commit() {
  if (way_ == Way::kInPlace) {
    CommitInPlace();
    return;
  }
  if (way_ == Way::kDirect) {
    committed_ = true;
    const int error = ::close(fd_) != 0 ? errno : 0;
    fd_ = -1;
    if (error != 0) Fail(error);
    return;
  }
  // Flushed, given the old file's permissions and owner (or the usual ones), then renamed over
  // it, and the rename made to last.
  struct stat old {};
  const bool existed = ::stat(target_.c_str(), &old) == 0;
  mode_t mode = old.st_mode & 07777;
  if (!existed) {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  if (existed && ::geteuid() == 0 && (old.st_uid != 0 || old.st_gid != 0) &&
      ::fchown(fd_, old.st_uid, old.st_gid) != 0) {
    Fail(errno);
  }
  if (::fchmod(fd_, mode) != 0 || ::fsync(fd_) != 0) Fail(errno);
  if (::rename(temp_.c_str(), target_.c_str()) != 0) Fail(errno);
  committed_ = true;
  const int error = ::close(fd_) != 0 ? errno : 0;
  fd_ = -1;
  if (error != 0) Fail(error);
  const int folder = ::open(FolderOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    ::fsync(folder);  // the file is whole already; a folder that cannot be synced is no fault
    ::close(folder);
  }
}

void ExportFile::CommitInPlace() {
  // The old text first, to put back should the new one not fit.
  std::string old;
  char buffer[1 << 16];
  for (off_t at = 0;;) {
    const ssize_t got = ::pread(fd_, buffer, sizeof buffer, at);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;  // a file opened write-only: nothing to put back, which is no worse
    old.append(buffer, static_cast<std::size_t>(got));
    at += got;
  }
  int error = 0;
  WriteAll(fd_, held_, 0, &error);
  if (error == 0 && ::ftruncate(fd_, static_cast<off_t>(held_.size())) != 0) error = errno;
  if (error == 0 && ::fsync(fd_) != 0) error = errno;
  if (error != 0) {
    int ignored = 0;
    WriteAll(fd_, old, 0, &ignored);
    if (::ftruncate(fd_, static_cast<off_t>(old.size())) == 0) ::fsync(fd_);
    Fail(error);
  }
  committed_ = true;
}

void ExportFile::Fail(int error) const {
  throw SystemFault("Cannot write " + path_, error);
}

}  // namespace quillory

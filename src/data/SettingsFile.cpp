/*
 * Finds, reads, replaces and locks the settings file, which keeps a Hive as text. Reading reports
 * trouble as a state in its result, while writing throws. A caller that changes settings takes a
 * SettingsLock first, reads, writes and then lets the lock go; neither the read nor the write
 * takes it for them. The write and its check beforehand work on the file a link names, but the
 * lock and the setting aside use the path as given.
 */
#include "data/SettingsFile.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "data/AppError.h"
#include "data/FileLinks.h"
#include "data/UserFolders.h"

namespace quillory {

namespace {

bool Exists(const std::string& path) {
  struct stat st {};
  // lstat sees a dangling link as present, so SetSettingsFileAside does not pick a name that its
  // rename would replace.
  return ::lstat(path.c_str(), &st) == 0;
}

std::string HostName() {
  char host[256] = {};
  ::gethostname(host, sizeof host - 1);
  return host;
}

}  // namespace

std::string SettingsFilePath() {
  const char* named = std::getenv("QUILLORY_REGISTRY");
  // An empty variable counts as unset. A relative one is joined to the current folder and tidied
  // as text only: in /home/u, "x/../s.reg" becomes "/home/u/s.reg" without looking at x.
  if (named != nullptr && *named != '\0') {
    std::error_code error;
    std::filesystem::path path = std::filesystem::absolute(named, error);
    return error ? std::string(named) : path.lexically_normal().string();
  }
  return UserConfigFolder() + "registry.reg";
}

std::string SettingsSectionPath() {
  std::string path(kSettingsRoot);
  std::string_view key = kSettingsKey;
  while (!key.empty() && key.back() == '\\') key.remove_suffix(1);
  path += key;
  path += '\\';
  path += kSettingsSection;
  return path;
}

SettingsFileContents ReadSettingsFile(const std::string& path) {
  SettingsFileContents contents;
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    contents.state = errno == ENOENT ? SettingsFileState::kMissing : SettingsFileState::kUnreadable;
    return contents;
  }
  struct stat st {};
  std::string bytes;
  SettingsFileState state = SettingsFileState::kRead;
  if (::fstat(fd, &st) != 0) {
    state = SettingsFileState::kUnreadable;
  } else if (!S_ISREG(st.st_mode)) {
    state = SettingsFileState::kNotRegular;
  } else if (static_cast<std::size_t>(st.st_size) > kMaxSettingsFileBytes) {
    state = SettingsFileState::kTooLarge;
  } else {
    // The file may grow while it is read: one byte beyond the limit is enough to know.
    bytes.resize(static_cast<std::size_t>(st.st_size) + 1);
    std::size_t got = 0;
    // The buffer starts one byte larger than the file, so a 100-byte file fills 100 of 101 bytes
    // and the next read returns 0. A full buffer means growth: it doubles, up to the limit plus
    // one, and filling that is too large. An error other than EINTR changes the state, which ends
    // the loop.
    while (state == SettingsFileState::kRead) {
      if (got == bytes.size()) {
        if (bytes.size() > kMaxSettingsFileBytes) {
          state = SettingsFileState::kTooLarge;
          break;
        }
        bytes.resize(std::min(bytes.size() * 2, kMaxSettingsFileBytes + 1));
      }
      const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
      if (n == 0) break;
      if (n < 0) {
        if (errno != EINTR) state = SettingsFileState::kUnreadable;
        continue;
      }
      got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
  }
  ::close(fd);
  contents.state = state;
  if (state != SettingsFileState::kRead) return contents;
  std::optional<Hive> hive = ParseHiveText(DecodeHiveBytes(bytes));
  if (!hive) {
    contents.state = SettingsFileState::kUnreadable;
    return contents;
  }
  contents.hive = std::move(*hive);
  return contents;
}

bool CanWriteSettingsFile(const std::string& named) {
  const std::string path = FollowLinks(named);
  const std::string folder = FolderOf(path);
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  struct stat st {};
  // The folder must be writable even when the file exists, because the write makes a new file
  // there and renames it.
  if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) ||
      ::access(folder.c_str(), W_OK) != 0) {
    return false;
  }
  if (::stat(path.c_str(), &st) != 0) return errno == ENOENT;
  return S_ISREG(st.st_mode) && ::access(path.c_str(), W_OK) == 0;
}

void WriteSettingsFile(const std::string& named, const Hive& hive) {
  const std::string what = "Cannot write the settings file " + named;
  const std::string path = FollowLinks(named);  // the new file goes where the link points
  const std::string folder = FolderOf(path);
  std::error_code made;
  std::filesystem::create_directories(folder, made);
  // A name of our own beside the file, made exclusively with the umask's permissions.
  static std::atomic<unsigned> serial{0};
  std::string temp;
  int fd = -1;
  for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
    // The temporary file lies in the same folder because rename cannot cross file systems. The
    // process id and the serial keep processes and threads apart; a name left over from before
    // costs another attempt.
    temp = path + ".new-" + std::to_string(::getpid()) + "-" + std::to_string(serial++);
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) throw SystemFault(what, errno);
  }
  if (fd < 0) throw SystemFault(what, EEXIST);
  const std::string bytes = FormatHiveText(hive);
  auto fail = [&](int error) {
    ::close(fd);
    ::unlink(temp.c_str());
    throw SystemFault(what, error);
  };
  struct stat old {};
  if (::stat(path.c_str(), &old) == 0 && ::fchmod(fd, old.st_mode & 07777) != 0) fail(errno);
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // A write of 0 bytes sets no errno and could repeat for ever, so it is reported as a full
    // disk.
    if (n <= 0) fail(n < 0 ? errno : ENOSPC);
    done += static_cast<std::size_t>(n);
  }
  if (::fsync(fd) != 0) fail(errno);
  // A late write error can surface here. The descriptor is gone either way, so fail, which would
  // close it again, is not used.
  if (::close(fd) != 0) {
    const int error = errno;
    ::unlink(temp.c_str());
    throw SystemFault(what, error);
  }
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    const int error = errno;
    ::unlink(temp.c_str());
    throw SystemFault(what, error);
  }
  // Syncing the folder makes the rename itself last through a crash; failure is ignored, as the
  // new file is already in place.
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

std::string SetSettingsFileAside(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0 && (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))) return {};
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  std::string target = path + ".unreadable-" + stamp;
  // rename replaces an existing target silently, so a second file set aside in the same second
  // gets "-2", the next "-3".
  for (int n = 2; Exists(target); ++n) {
    target = path + ".unreadable-" + stamp + "-" + std::to_string(n);
  }
  return ::rename(path.c_str(), target.c_str()) == 0 ? target : std::string();
}

namespace {

constexpr auto kLockPatience = std::chrono::seconds(3);
constexpr auto kStaleLockAge = std::chrono::seconds(10);

// Whether the lock file another holder left may be taken over: its process has ended on this
// host, or it is older than any real save takes.
bool IsStale(const std::string& name) {
  struct stat st {};
  if (::stat(name.c_str(), &st) != 0) return false;  // gone meanwhile: the next try takes it
  const auto age =
      std::chrono::system_clock::now() - std::chrono::system_clock::from_time_t(st.st_mtim.tv_sec);
  // Age alone is enough, so a lock from another host, whose process cannot be checked here, ends
  // too.
  if (age > kStaleLockAge) return true;
  std::ifstream in(name);
  std::string pid_line, program, host;
  if (!std::getline(in, pid_line) || !std::getline(in, program) || !std::getline(in, host)) {
    return false;  // being written: give it time
  }
  char* end = nullptr;
  const long pid = std::strtol(pid_line.c_str(), &end, 10);
  if (pid <= 0 || *end != '\0' || host != HostName()) return false;
  // Signal 0 only tests for the process. EPERM means it lives under another user, so ESRCH alone
  // counts as ended.
  return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

}  // namespace

SettingsLock::SettingsLock(const std::string& settings_path, std::string_view program_name)
    : name_(settings_path + ".lock") {
  std::error_code error;
  std::filesystem::create_directories(FolderOf(settings_path), error);
  const std::string text =
      std::to_string(::getpid()) + "\n" + std::string(program_name) + "\n" + HostName() + "\n";
  const auto give_up = std::chrono::steady_clock::now() + kLockPatience;
  for (;;) {
    const int fd = ::open(name_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) {
      held_ = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
      ::close(fd);
      if (!held_) ::unlink(name_.c_str());
      return;
    }
    // Only an existing lock is worth waiting for; any other error, such as a folder without write
    // permission, returns at once with held_ false.
    if (errno != EEXIST || std::chrono::steady_clock::now() >= give_up) return;
    if (IsStale(name_)) {
      ::unlink(name_.c_str());
      continue;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

SettingsLock::~SettingsLock() {
  // Without the lock, the file is another holder's and stays.
  if (held_) ::unlink(name_.c_str());
}

}  // namespace quillory

#include "FirstRun.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "Commands.h"
#include "data/AppError.h"
#include "data/CodePage.h"
#include "data/EntryRecord.h"
#include "data/HiveText.h"
#include "data/UserFolders.h"

namespace quillory::tool {

namespace {

// Where the program keeps its settings in the hive, and the one value this step may add.
constexpr std::string_view kSectionPath = "HKEY_CURRENT_USER\\Software\\Mervane\\Quillory";
constexpr std::string_view kDatabaseValue = "Database";

// A settings file is a few hundred bytes; the program refuses one beyond this size as well.
constexpr off_t kMaxHiveBytes = 8 * 1024 * 1024;

std::string SystemError(const std::string& what, const std::string& file) {
  return what + " " + file + ": " + std::strerror(errno);
}

// The hive file as this step finds it.
struct HiveFile {
  bool exists = false;
  std::optional<Hive> hive;  // nullopt when the file exists but is no hive the program can read
};

HiveFile ReadHive(const std::string& file_name) {
  // O_NONBLOCK: a FIFO in the settings file's place must not hang the desktop's launcher.
  const int fd = ::open(file_name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    if (errno == ENOENT) return HiveFile{false, Hive{}};
    return HiveFile{true, std::nullopt};
  }
  struct stat info {};
  std::string bytes;
  bool readable = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= kMaxHiveBytes;
  if (readable) {
    bytes.resize(static_cast<std::size_t>(info.st_size));
    std::size_t done = 0;
    while (readable && done < bytes.size()) {
      const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      readable = n > 0;
      if (n > 0) done += static_cast<std::size_t>(n);
    }
  }
  ::close(fd);
  return HiveFile{true, readable ? ParseHiveText(DecodeHiveBytes(bytes)) : std::nullopt};
}

// The lock the program takes around its own read-and-write of the hive (a QLockFile beside it):
// held while this step reads, changes and replaces the file, so that neither undoes the other.
// As in the program, a lock not had within three seconds is not worth failing over.
class HiveLock {
 public:
  explicit HiveLock(const std::string& hive_file) : name_(hive_file + ".lock") {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    do {
      const int fd = ::open(name_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
      if (fd >= 0) {
        // QLockFile's own contents: process id, application name, host name.
        char host[256] = {};
        ::gethostname(host, sizeof host - 1);
        const std::string text =
            std::to_string(::getpid()) + "\nquillory-table\n" + std::string(host) + "\n";
        held_ = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
        ::close(fd);
        if (!held_) ::unlink(name_.c_str());
        return;
      }
      if (errno != EEXIST) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while (std::chrono::steady_clock::now() < give_up);
  }
  ~HiveLock() {
    if (held_) ::unlink(name_.c_str());
  }
  HiveLock(const HiveLock&) = delete;
  HiveLock& operator=(const HiveLock&) = delete;

 private:
  std::string name_;
  bool held_ = false;
};

void WriteAll(int fd, const std::string& bytes, const std::string& file_name) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw AppError(SystemError("Cannot write the settings file", file_name));
    done += static_cast<std::size_t>(n);
  }
}

// Replaces the hive file in one rename, after the new text is on the disk: a crash or a full
// disk leaves the old file or the new one, never a part of one.
void ReplaceHiveFile(const std::string& file_name, const std::string& bytes) {
  const std::filesystem::path path(file_name);
  std::error_code error;
  std::filesystem::create_directories(path.parent_path(), error);
  std::string temp = file_name + ".XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) throw AppError(SystemError("Cannot write the settings file", file_name));
  try {
    struct stat old {};
    ::fchmod(fd, ::stat(file_name.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0600);
    WriteAll(fd, bytes, file_name);
    if (::fsync(fd) != 0) throw AppError(SystemError("Cannot write the settings file", file_name));
  } catch (...) {
    ::close(fd);
    ::unlink(temp.c_str());
    throw;
  }
  if (::close(fd) != 0 || ::rename(temp.c_str(), file_name.c_str()) != 0) {
    const std::string message = SystemError("Cannot write the settings file", file_name);
    ::unlink(temp.c_str());
    throw AppError(message);
  }
  const int dir = ::open(path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

// The table file in folder under any letter case, as the engine finds it; empty when none.
std::string FindTable(const std::string& folder) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    if (EqualsIgnoringCase(entry.path().filename().string(), kTableFileName)) {
      return entry.path().string();
    }
  }
  return std::string();
}

}  // namespace

void FirstRunCommand() {
  const std::string hive_file = SettingsFilePath();
  const std::string folder = UserDataFolder();
  HiveLock lock(hive_file);
  HiveFile settings = ReadHive(hive_file);
  // Settings that name a table folder mean Quillory has run before: nothing to do, silently,
  // as on every later start from the desktop menu.
  if (settings.hive && settings.hive->FindValue(kSectionPath, kDatabaseValue) != nullptr) return;
  if (const std::string table = FindTable(folder); !table.empty()) {
    std::printf("Keeping the table %s\n", table.c_str());
  } else {
    CreateCommand(folder);
    std::printf("Made the empty table %s%s\n", folder.c_str(), std::string(kTableFileName).c_str());
  }
  // The program sets an unreadable settings file aside on its next start and then uses this
  // folder by default; the file itself is left for the user to inspect or repair.
  if (!settings.hive) {
    throw AppError("The settings file " + hive_file +
                   " cannot be read, so it is left as it is and no table folder is recorded.");
  }
  HiveValue value;
  value.name = std::string(kDatabaseValue);
  value.text = folder;
  settings.hive->Set(kSectionPath, value);
  ReplaceHiveFile(hive_file, FormatHiveText(*settings.hive));
  std::printf("Recorded %s as the table folder in %s\n", folder.c_str(), hive_file.c_str());
}

}  // namespace quillory::tool

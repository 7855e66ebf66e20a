#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "data/HiveText.h"

namespace quillory {

// The program's settings as a file, without Qt: where the file is, the names in it, how it is
// read, written and locked. The program's settings store (toolkit/Registry) is a Qt face over
// this; quillory-table first-run uses it directly, so that the two keep to one protocol.
//
// Threads: any; two writers (threads or processes) take turns under the SettingsLock.

// ---- Location ----------------------------------------------------------------------------------

// The settings file: $QUILLORY_REGISTRY when set (made absolute), else
// "$XDG_CONFIG_HOME/quillory/registry.reg", or "~/.config/quillory/registry.reg".
std::string SettingsFilePath();

// ---- Key and value names
// -------------------------------------------------------------------------

// The program's settings lie in one section of one key below HKEY_CURRENT_USER. "Mervane" is the
// name the program was designed and shipped with (src/app/MainWindow.h says more); it stays so
// that stored settings are found.
inline constexpr std::string_view kSettingsRoot = "HKEY_CURRENT_USER";
inline constexpr std::string_view kSettingsKey = "\\Software\\Mervane\\";  // as Registry opens it
inline constexpr std::string_view kSettingsSection = "Quillory";
// The section's full path in the file: "HKEY_CURRENT_USER\Software\Mervane\Quillory".
std::string SettingsSectionPath();

// The values start-up reads and close writes back.
inline constexpr std::string_view kLeftPosValue = "LeftPos";
inline constexpr std::string_view kTopPosValue = "TopPos";
inline constexpr std::string_view kWndWidthValue = "WndWidth";
inline constexpr std::string_view kWndHeightValue = "WndHeight";
inline constexpr std::string_view kDatabaseValue = "Database";  // the table's folder

// ---- Reading and writing
// -------------------------------------------------------------------------

// Far beyond any real settings file; a larger one is refused rather than read into memory.
inline constexpr std::size_t kMaxSettingsFileBytes = 8 * 1024 * 1024;

enum class SettingsFileState {
  kRead,        // read and parsed
  kMissing,     // no file: the settings are empty
  kUnreadable,  // cannot be read, or is no settings file
  kNotRegular,  // a FIFO, a device, a folder, ...
  kTooLarge,    // larger than kMaxSettingsFileBytes
};

struct SettingsFileContents {
  SettingsFileState state = SettingsFileState::kMissing;
  Hive hive;  // empty unless kRead
};

// Reads the settings file. Only a regular file up to kMaxSettingsFileBytes is read: it is opened
// without blocking (a FIFO would otherwise wait for a writer) and checked on the open descriptor,
// so that a device such as /dev/zero is never read at all.
SettingsFileContents ReadSettingsFile(const std::string& path);

// Whether the settings file can be written at all (its folder is made first): a writable regular
// file, or none in a writable folder. A link counts as the file it names (FollowLinks).
bool CanWriteSettingsFile(const std::string& path);

// Replaces the settings file with the hive in one rename, after the new text is on the disk, so
// that a crash or a full disk leaves the old file or the new one, never a part of one. The file
// keeps its permissions; a new one gets 0666 less the umask. A link is followed: the file it
// names is replaced and the link stays. Raises AppError "Cannot write the
// settings file <path>: <reason>" and leaves the old file as it was.
void WriteSettingsFile(const std::string& path, const Hive& hive);

// An unreadable settings file is never overwritten: it is renamed to
// "<path>.unreadable-<yyyyMMdd-HHmmss>[-n]" beside it, for the user to inspect or repair. A device
// named as the settings file is not the user's file and stays. Returns the new name, or empty when
// the file could not be moved.
std::string SetSettingsFileAside(const std::string& path);

// ---- Lock
// ----------------------------------------------------------------------------------------

// The lock a reader-and-writer of the settings holds from its read to its write, so that two
// copies saving at once do not undo each other: the file "<settings file>.lock", made exclusively,
// holding the holder's process id, program name and host name, one a line (the layout Qt's
// QLockFile reads and writes). A lock whose process has ended on this host, or older than ten
// seconds, is stale and taken over. One not had within three seconds is not worth failing over:
// the caller goes ahead without it. Released (the file removed) on destruction.
class SettingsLock {
 public:
  SettingsLock(const std::string& settings_path, std::string_view program_name);
  ~SettingsLock();
  SettingsLock(const SettingsLock&) = delete;
  SettingsLock& operator=(const SettingsLock&) = delete;

  bool Held() const { return held_; }

 private:
  std::string name_;
  bool held_ = false;
};

}  // namespace quillory

// The settings store: a Qt face over data/SettingsFile (the file's place, its reading, writing
// and lock, without Qt, shared with quillory-table) and data/HiveText (the REGEDIT4 text and the
// hive in memory). This file adds the handles' key paths, the changes a handle made and the
// messages the user sees.
#include "toolkit/Registry.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <exception>
#include <mutex>
#include <optional>
#include <vector>

#include "data/AppError.h"
#include "data/HiveText.h"
#include "data/SettingsFile.h"
#include "toolkit/Guarded.h"
#include "toolkit/MessageBoxes.h"

namespace quillory {

namespace {

std::string Utf8(const QString& text) { return text.toStdString(); }

const std::string kRoot(kSettingsRoot);

std::mutex& StateMutex() {
  static std::mutex mutex;
  return mutex;
}

// Whether the user has been told about an unreadable hive in this process.
bool& UnreadableReported() {
  static bool reported = false;
  return reported;
}

// Handles a hive file that cannot be read: moves it aside and, once per process, tells the user
// why. Returns false when the file is still in the way (it could not be moved).
bool SetAsideUnreadable(const std::string& path, SettingsFileState why) {
  const QString file_name = QFile::decodeName(QByteArray::fromStdString(path));
  const QString kept = QFile::decodeName(QByteArray::fromStdString(SetSettingsFileAside(path)));
  bool tell = false;
  {
    std::lock_guard<std::mutex> lock(StateMutex());
    tell = !UnreadableReported();
    UnreadableReported() = true;
  }
  if (tell) {
    const QString shown = QDir::toNativeSeparators(file_name);
    QString text;
    if (why == SettingsFileState::kNotRegular) {
      text = QStringLiteral(
                 "The settings file \"%1\" is not a regular file, so Quillory starts with its "
                 "default settings.")
                 .arg(shown);
    } else if (why == SettingsFileState::kTooLarge) {
      text = QStringLiteral(
                 "The settings file \"%1\" is larger than %2 MB, so Quillory starts with its "
                 "default settings.")
                 .arg(shown)
                 .arg(kMaxSettingsFileBytes / (1024 * 1024));
    } else {
      text = QStringLiteral(
                 "The settings file \"%1\" could not be read, so Quillory starts with its "
                 "default settings.")
                 .arg(shown);
    }
    if (!kept.isEmpty()) {
      text += QStringLiteral("\n\nThe unreadable file has been kept as \"%1\".")
                  .arg(QDir::toNativeSeparators(kept));
    } else {
      text += QStringLiteral(
          "\n\nThe file could not be moved aside; settings will not be saved "
          "until it is repaired or removed.");
    }
    try {
      ShowAppMessage(text, MsgIcon::kWarning);
    } catch (...) {
    }
  }
  return !kept.isEmpty();
}

// Reads the hive, dealing with an unreadable file on the way.
Hive ReadHive(const std::string& path) {
  SettingsFileContents contents = ReadSettingsFile(path);
  if (contents.state != SettingsFileState::kRead && contents.state != SettingsFileState::kMissing) {
    SetAsideUnreadable(path, contents.state);
  }
  return std::move(contents.hive);
}

QString Relative(const QString& key) {
  QString path = key;
  path.replace(u'/', u'\\');
  while (path.startsWith(u'\\')) path.remove(0, 1);
  while (path.endsWith(u'\\')) path.chop(1);
  // Collapse doubled separators ("Software\\Mervane").
  while (path.contains(QStringLiteral("\\\\")))
    path.replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
  return path;
}

std::string FullPath(const QString& relative) {
  return relative.isEmpty() ? kRoot : kRoot + '\\' + Utf8(relative);
}

[[noreturn]] void Raise(const char* pattern, const QString& arg) {
  throw AppError(QString::fromLatin1(pattern).arg(arg).toStdString());
}

}  // namespace

// One change this handle made, replayed onto the file as it is just before the write.
struct Change {
  std::string key_path;             // full path
  QString display_name;             // the key as the caller named it, for the error text
  std::optional<HiveValue> value;   // nullopt: the key was created
};

struct Registry::Impl {
  std::string file_name;
  Hive hive;  // the file as read at OpenKey, with this handle's changes applied
  bool read_only = false;
  std::string current;  // full path of the open key; the root when none is open
  std::vector<Change> changes;

  std::string SectionPath(const QString& section) const {
    const QString rel = Relative(section);
    return rel.isEmpty() ? current : current + '\\' + Utf8(rel);
  }

  // Records a key creation when the key does not exist yet; raises when it cannot be created.
  void EnsureKey(const std::string& path, const QString& display_name) {
    if (hive.Exists(path)) return;
    if (read_only || !CanWriteSettingsFile(file_name))
      Raise("Failed to create key %1", display_name);
    hive.Create(path);
    changes.push_back(Change{path, display_name, std::nullopt});
  }

  void Set(const std::string& path, const QString& display_key, HiveValue value) {
    if (!hive.Exists(path)) {
      EnsureKey(path, display_key);
    } else if (read_only || !CanWriteSettingsFile(file_name)) {
      Raise("Failed to set data for '%1'", QString::fromStdString(value.name));
    }
    hive.Set(path, value);
    changes.push_back(Change{path, display_key, std::move(value)});
  }

  const HiveValue* Lookup(const std::string& path, const QString& name) const {
    return hive.FindValue(path, Utf8(name));
  }

  // Writes this handle's changes into the hive file: the file is read again just before the
  // write, under the settings lock, and only these changes are applied, so that settings another
  // running copy saved in the meantime are kept. The new file replaces the old one in one rename,
  // so a crash leaves either the old or the new file, never a part of one.
  void Commit() {
    std::vector<Change> pending;
    pending.swap(changes);
    if (pending.empty()) return;
    auto fail = [&pending]() {
      for (const Change& change : pending) {
        if (change.value)
          Raise("Failed to set data for '%1'", QString::fromStdString(change.value->name));
      }
      Raise("Failed to create key %1", pending.front().display_name);
    };
    if (!CanWriteSettingsFile(file_name)) fail();

    const SettingsLock lock(file_name, "quillory");
    SettingsFileContents fresh = ReadSettingsFile(file_name);
    if (fresh.state != SettingsFileState::kRead && fresh.state != SettingsFileState::kMissing) {
      if (!SetAsideUnreadable(file_name, fresh.state)) fail();
      fresh.hive = Hive{};
    }
    for (const Change& change : pending) {
      if (change.value) {
        fresh.hive.Set(change.key_path, *change.value);
      } else if (!fresh.hive.Exists(change.key_path)) {
        fresh.hive.Create(change.key_path);
      }
    }
    try {
      WriteSettingsFile(file_name, fresh.hive);
    } catch (const AppError&) {
      fail();
    }
  }
};

Registry::Registry() : impl_(std::make_unique<Impl>()) {
  impl_->file_name = SettingsFilePath();
  impl_->current = kRoot;
}

Registry::~Registry() {
  try {
    CloseKey();
  } catch (...) {
    // A destructor cannot raise. Outside an unwinding the error is shown like any other; during
    // one, the error already travelling is the one the user sees.
    if (std::uncaught_exceptions() == 0) ReportHandlerException(std::current_exception());
  }
}

bool Registry::OpenKey(const QString& key, bool can_create) {
  CloseKey();
  Impl& d = *impl_;
  d.file_name = SettingsFilePath();
  d.hive = ReadHive(d.file_name);
  const std::string path = FullPath(Relative(key));
  if (!d.hive.Exists(path)) {
    if (!can_create || !CanWriteSettingsFile(d.file_name)) return false;
    d.hive.Create(path);
    d.changes.push_back(Change{path, key, std::nullopt});
  }
  d.read_only = false;
  d.current = path;
  return true;
}

bool Registry::OpenKeyReadOnly(const QString& key) {
  CloseKey();
  Impl& d = *impl_;
  d.file_name = SettingsFilePath();
  d.hive = ReadHive(d.file_name);
  const std::string path = FullPath(Relative(key));
  if (!d.hive.Exists(path)) return false;
  d.read_only = true;
  d.current = path;
  return true;
}

void Registry::CloseKey() {
  Impl& d = *impl_;
  d.read_only = false;
  d.current = kRoot;
  d.Commit();  // raises after the key is closed, so a failed write is not retried
}

namespace {

QString TextOf(const HiveValue& value, const QString& name) {
  if (value.type != kHiveString) Raise("Invalid data type for '%1'", name);
  return QString::fromStdString(value.text);
}

HiveValue StringValue(const QString& name, const QString& text) {
  HiveValue value;
  value.name = Utf8(name);
  value.text = Utf8(text);
  return value;
}

}  // namespace

bool Registry::ValueExists(const QString& name) const {
  return impl_->Lookup(impl_->current, name) != nullptr;
}

QString Registry::ReadString(const QString& name) const {
  const HiveValue* value = impl_->Lookup(impl_->current, name);
  return value == nullptr ? QString() : TextOf(*value, name);
}

void Registry::WriteString(const QString& name, const QString& value) {
  impl_->Set(impl_->current, QString::fromStdString(impl_->current), StringValue(name, value));
}

QString Registry::ReadString(const QString& section, const QString& name,
                             const QString& fallback) const {
  const HiveValue* value = impl_->Lookup(impl_->SectionPath(section), name);
  return value == nullptr ? fallback : TextOf(*value, name);
}

int Registry::ReadInteger(const QString& section, const QString& name, int fallback) const {
  const HiveValue* value = impl_->Lookup(impl_->SectionPath(section), name);
  return value == nullptr ? fallback : StrToIntDef(TextOf(*value, name), fallback);
}

void Registry::WriteString(const QString& section, const QString& name, const QString& value) {
  impl_->Set(impl_->SectionPath(section), section, StringValue(name, value));
}

void Registry::WriteInteger(const QString& section, const QString& name, int value) {
  WriteString(section, name, QString::number(value));
}

QString Registry::HiveFile() {
  return QFile::decodeName(QByteArray::fromStdString(SettingsFilePath()));
}

void Registry::ForgetUnreadableReport() {
  std::lock_guard<std::mutex> lock(StateMutex());
  UnreadableReported() = false;
}

int StrToIntDef(const QString& text, int fallback) {
  return StrToIntDef(std::string_view(text.toStdString()), fallback);
}

}  // namespace quillory

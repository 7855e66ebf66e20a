// The settings store: the hive in memory with its indexes, reading the file without trusting it,
// and writing it atomically under a lock. The REGEDIT4 text itself is data/HiveText.* (without Qt,
// shared with quillory-table); this file converts to and from it.
#include "toolkit/Registry.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLockFile>
#include <QSaveFile>
#include <QStringList>
#include <algorithm>
#include <cerrno>
#include <exception>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "data/AppError.h"
#include "data/HiveText.h"
#include "data/UserFolders.h"
#include "toolkit/Guarded.h"
#include "toolkit/MessageBoxes.h"

namespace quillory {

namespace {

// Value types, numbered as the registry numbers them (hex(N) in the file).
constexpr int kTypeString = 1;
constexpr int kTypeDword = 4;

const QString kRoot = QStringLiteral("HKEY_CURRENT_USER");

struct StoreValue {
  QString name;  // empty for the key's default value ("@" in the file)
  int type = kTypeString;
  QString text;          // kTypeString
  quint32 dword = 0;     // kTypeDword
  QString other_data;    // any other type: the data as the file wrote it ("hex(2):41,00")
  bool removed = false;  // a "name"=- line took it out; kept as a gap so indexes stay valid
};

struct StoreKey {
  QString path;  // full path with its root ("HKEY_CURRENT_USER\Software\Mervane")
  std::vector<StoreValue> values;
  QHash<QString, size_t> value_index;  // case-folded name -> position in values
  bool removed = false;                // a "[-KEY]" line took it out

  StoreValue* FindValue(const QString& name) {
    auto it = value_index.constFind(name.toCaseFolded());
    return it == value_index.cend() ? nullptr : &values[*it];
  }
  void SetValue(const StoreValue& value) {
    if (StoreValue* old = FindValue(value.name)) {
      *old = value;
      return;
    }
    value_index.insert(value.name.toCaseFolded(), values.size());
    values.push_back(value);
  }
  void RemoveValue(const QString& name) {
    if (StoreValue* old = FindValue(name)) {
      old->removed = true;
      value_index.remove(name.toCaseFolded());
    }
  }
};

// The whole hive file in memory, keys in file order. Keys and value names compare without
// regard to letter case, as the registry does; a key exists when it or a key below it is listed.
// A settings file can hold many thousands of keys, so every lookup goes through an index: the
// case-folded paths in sorted order, which also finds the keys below a path in O(log n).
struct StoreHive {
  std::vector<StoreKey> keys;
  std::map<QString, size_t> index;  // case-folded path -> position in keys

  StoreKey* Find(const QString& path) {
    auto it = index.find(path.toCaseFolded());
    return it == index.end() ? nullptr : &keys[it->second];
  }
  const StoreKey* Find(const QString& path) const {
    return const_cast<StoreHive*>(this)->Find(path);
  }

  bool Exists(const QString& path) const {
    if (path.compare(kRoot, Qt::CaseInsensitive) == 0) return true;
    const QString folded = path.toCaseFolded();
    if (index.count(folded) != 0) return true;
    const QString prefix = folded + QLatin1Char('\\');
    auto below = index.lower_bound(prefix);
    return below != index.end() && below->first.startsWith(prefix);
  }

  StoreKey& Create(const QString& path) {
    if (StoreKey* key = Find(path)) return *key;
    index.emplace(path.toCaseFolded(), keys.size());
    keys.push_back(StoreKey{path, {}, {}, false});
    return keys.back();
  }

  // Takes out a key and every key below it.
  void Remove(const QString& path) {
    const QString folded = path.toCaseFolded();
    if (auto exact = index.find(folded); exact != index.end()) {
      keys[exact->second].removed = true;
      index.erase(exact);
    }
    // The keys below it sort together after "path\"; a sibling such as "path1" may sort between
    // the key and them.
    const QString prefix = folded + QLatin1Char('\\');
    auto it = index.lower_bound(prefix);
    while (it != index.end() && it->first.startsWith(prefix)) {
      keys[it->second].removed = true;
      it = index.erase(it);
    }
  }


  const StoreValue* FindValue(const QString& path, const QString& name) const {
    StoreKey* key = const_cast<StoreHive*>(this)->Find(path);
    return key != nullptr ? key->FindValue(name) : nullptr;
  }

  void Set(const QString& path, const StoreValue& value) { Create(path).SetValue(value); }
};

// ---- The REGEDIT4 text ------------------------------------------------------------------
//
// The text format lives in data/HiveText (without Qt, shared with quillory-table); the store
// converts its keys and values to and from this file's model, whose names compare with Unicode
// case folding (the text unit folds ASCII only, so two keys it keeps apart may merge here, never
// the other way round).

StoreValue FromText(const HiveValue& value) {
  StoreValue out;
  out.name = QString::fromStdString(value.name);
  out.type = value.type;
  out.text = QString::fromStdString(value.text);
  out.dword = value.dword;
  out.other_data = QString::fromStdString(value.other_data);
  return out;
}

HiveValue ToText(const StoreValue& value) {
  HiveValue out;
  out.name = value.name.toStdString();
  out.type = value.type;
  out.text = value.text.toStdString();
  out.dword = value.dword;
  out.other_data = value.other_data.toStdString();
  return out;
}

// Parses a hive file's bytes; false when they are not a hive file.
bool ParseHive(const QByteArray& bytes, StoreHive& hive) {
  const std::optional<Hive> parsed =
      ParseHiveText(DecodeHiveBytes(std::string_view(bytes.constData(), bytes.size())));
  if (!parsed) return false;
  hive = StoreHive{};
  for (const HiveKey& key : parsed->keys) {
    if (key.removed) continue;
    StoreKey& into = hive.Create(QString::fromStdString(key.path));
    for (const HiveValue& value : key.values) {
      if (!value.removed) into.SetValue(FromText(value));
    }
  }
  return true;
}

QByteArray FormatHive(const StoreHive& hive) {
  Hive text;
  for (const StoreKey& key : hive.keys) {
    if (key.removed) continue;
    HiveKey& into = text.Create(key.path.toStdString());
    for (const StoreValue& value : key.values) {
      if (!value.removed) into.SetValue(ToText(value));
    }
  }
  const std::string out = FormatHiveText(text);
  return QByteArray(out.data(), static_cast<qsizetype>(out.size()));
}

// ---- The hive file ---------------------------------------------------------------------------

enum class LoadResult { kOk, kMissing, kUnreadable, kNotRegular, kTooLarge };

// Far beyond any real settings file; a larger one is refused rather than read into memory.
constexpr qint64 kMaxHiveBytes = 8 * 1024 * 1024;

// Reads the hive file's bytes. Only a regular file up to kMaxHiveBytes is read: the file is
// opened without blocking (a FIFO would otherwise wait for a writer before any window shows)
// and checked on the open descriptor, so a device such as /dev/zero is never read at all.
LoadResult ReadHiveBytes(const QString& file_name, QByteArray& bytes) {
  const QByteArray native = QFile::encodeName(file_name);
  const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return errno == ENOENT ? LoadResult::kMissing : LoadResult::kUnreadable;
  struct stat st {};
  LoadResult result = LoadResult::kOk;
  if (::fstat(fd, &st) != 0) {
    result = LoadResult::kUnreadable;
  } else if (!S_ISREG(st.st_mode)) {
    result = LoadResult::kNotRegular;
  } else if (st.st_size > kMaxHiveBytes) {
    result = LoadResult::kTooLarge;
  } else {
    // The file may grow while it is read: one byte beyond the limit is enough to know.
    bytes.resize(static_cast<qsizetype>(st.st_size) + 1);
    qsizetype got = 0;
    while (result == LoadResult::kOk) {
      if (got == bytes.size()) {
        if (bytes.size() > kMaxHiveBytes) {
          result = LoadResult::kTooLarge;
          break;
        }
        bytes.resize(std::min<qsizetype>(bytes.size() * 2, kMaxHiveBytes + 1));
      }
      const ssize_t n = ::read(fd, bytes.data() + got, static_cast<size_t>(bytes.size() - got));
      if (n == 0) break;
      if (n < 0) {
        if (errno != EINTR) result = LoadResult::kUnreadable;
        continue;
      }
      got += n;
    }
    bytes.resize(got);
  }
  ::close(fd);
  if (result != LoadResult::kOk) bytes.clear();
  return result;
}

LoadResult LoadHive(const QString& file_name, StoreHive& hive) {
  hive = StoreHive{};
  QByteArray bytes;
  const LoadResult result = ReadHiveBytes(file_name, bytes);
  if (result != LoadResult::kOk) return result;
  return ParseHive(bytes, hive) ? LoadResult::kOk : LoadResult::kUnreadable;
}

std::mutex& StateMutex() {
  static std::mutex mutex;
  return mutex;
}

// Whether the user has been told about an unreadable hive in this process.
bool& UnreadableReported() {
  static bool reported = false;
  return reported;
}

// An unreadable hive is never overwritten: it is moved aside, beside the new one, so the user
// can repair or inspect it. Returns the name it was moved to, or empty when it could not be.
QString MoveAside(const QString& file_name) {
  const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
  QString target = file_name + QStringLiteral(".unreadable-") + stamp;
  for (int n = 2; QFileInfo::exists(target); ++n) {
    target = file_name + QStringLiteral(".unreadable-") + stamp + u'-' + QString::number(n);
  }
  return QFile::rename(file_name, target) ? target : QString();
}

// A device named as the settings file is not the user's file to move: it stays where it is.
bool IsDevice(const QString& file_name) {
  struct stat st {};
  return ::stat(QFile::encodeName(file_name).constData(), &st) == 0 &&
         (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode));
}

// Handles a hive file that cannot be read: moves it aside and, once per process, tells the user
// why. Returns false when the file is still in the way (it could not be moved).
bool SetAsideUnreadable(const QString& file_name, LoadResult why) {
  const QString kept = IsDevice(file_name) ? QString() : MoveAside(file_name);
  bool tell = false;
  {
    std::lock_guard<std::mutex> lock(StateMutex());
    tell = !UnreadableReported();
    UnreadableReported() = true;
  }
  if (tell) {
    const QString shown = QDir::toNativeSeparators(file_name);
    QString text;
    if (why == LoadResult::kNotRegular) {
      text = QStringLiteral(
                 "The settings file \"%1\" is not a regular file, so Quillory starts with its "
                 "default settings.")
                 .arg(shown);
    } else if (why == LoadResult::kTooLarge) {
      text = QStringLiteral(
                 "The settings file \"%1\" is larger than %2 MB, so Quillory starts with its "
                 "default settings.")
                 .arg(shown)
                 .arg(kMaxHiveBytes / (1024 * 1024));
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
void ReadHive(const QString& file_name, StoreHive& hive) {
  const LoadResult result = LoadHive(file_name, hive);
  if (result != LoadResult::kOk && result != LoadResult::kMissing) {
    SetAsideUnreadable(file_name, result);
    hive = StoreHive{};
  }
}

// Whether the hive file can be written at all; checked at each write so that the error reaches
// the handler that wrote, not only the later release of the key.
bool CanWriteHive(const QString& file_name) {
  const QFileInfo info(file_name);
  const QString folder = info.absolutePath();
  if (!QDir().mkpath(folder)) return false;
  const QFileInfo folder_info(folder);
  if (!folder_info.isDir() || !folder_info.isWritable()) return false;
  return !info.exists() || (info.isFile() && info.isWritable());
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

QString FullPath(const QString& relative) {
  return relative.isEmpty() ? kRoot : kRoot + u'\\' + relative;
}

[[noreturn]] void Raise(const char* pattern, const QString& arg) {
  throw AppError(QString::fromLatin1(pattern).arg(arg).toStdString());
}

}  // namespace

// One change this handle made, replayed onto the file as it is just before the write.
struct Change {
  QString key_path;                 // full path
  QString display_name;             // the key as the caller named it, for the error text
  std::optional<StoreValue> value;  // nullopt: the key was created
};

struct Registry::Impl {
  QString file_name;
  StoreHive hive;  // the file as read at OpenKey, with this handle's changes applied
  bool read_only = false;
  QString current;  // full path of the open key; the root when none is open
  std::vector<Change> changes;

  QString SectionPath(const QString& section) const {
    const QString rel = Relative(section);
    return rel.isEmpty() ? current : current + u'\\' + rel;
  }

  // Records a key creation when the key does not exist yet; raises when it cannot be created.
  void EnsureKey(const QString& path, const QString& display_name) {
    if (hive.Exists(path)) return;
    if (read_only || !CanWriteHive(file_name)) Raise("Failed to create key %1", display_name);
    hive.Create(path);
    changes.push_back(Change{path, display_name, std::nullopt});
  }

  void Set(const QString& path, const QString& display_key, StoreValue value) {
    if (!hive.Exists(path)) {
      EnsureKey(path, display_key);
    } else if (read_only || !CanWriteHive(file_name)) {
      Raise("Failed to set data for '%1'", value.name);
    }
    hive.Set(path, value);
    changes.push_back(Change{path, display_key, std::move(value)});
  }

  const StoreValue* Lookup(const QString& path, const QString& name) const {
    return hive.FindValue(path, name);
  }

  // Writes this handle's changes into the hive file: the file is read again just before the
  // write and only these changes are applied, so that settings another running copy saved in
  // the meantime are kept. The new file replaces the old one in one rename (QSaveFile), so a
  // crash leaves either the old or the new file, never a part of one.
  void Commit() {
    std::vector<Change> pending;
    pending.swap(changes);
    if (pending.empty()) return;
    auto fail = [&pending]() {
      for (const Change& change : pending) {
        if (change.value) Raise("Failed to set data for '%1'", change.value->name);
      }
      Raise("Failed to create key %1", pending.front().display_name);
    };
    if (!CanWriteHive(file_name)) fail();

    // Two copies closing at the same moment would otherwise each write the file as it was
    // before the other's write. A lock that cannot be had in time is not worth losing the
    // settings over: the write goes ahead.
    QLockFile lock(file_name + QStringLiteral(".lock"));
    lock.setStaleLockTime(10000);
    lock.tryLock(3000);

    StoreHive fresh;
    const LoadResult loaded = LoadHive(file_name, fresh);
    if (loaded != LoadResult::kOk && loaded != LoadResult::kMissing) {
      if (!SetAsideUnreadable(file_name, loaded)) fail();
      fresh = StoreHive{};
    }
    for (const Change& change : pending) {
      if (change.value) {
        fresh.Set(change.key_path, *change.value);
      } else if (!fresh.Exists(change.key_path)) {
        fresh.Create(change.key_path);
      }
    }
    QSaveFile file(file_name);
    if (!file.open(QIODevice::WriteOnly)) fail();
    const QByteArray bytes = FormatHive(fresh);
    // QSaveFile::commit() of Qt 6.4 renames the new file over the old one even when its own
    // final flush failed, so on a full disk it would put an empty file in place of the
    // settings. The write, the flush of QFile's buffer and the sync to disk are each checked
    // here first; after any failure the new file is dropped and the old one stays as it was.
    if (file.write(bytes) != bytes.size() || !file.flush() || ::fdatasync(file.handle()) != 0) {
      file.cancelWriting();
      fail();
    }
    if (!file.commit()) fail();
  }
};

Registry::Registry() : impl_(std::make_unique<Impl>()) {
  impl_->file_name = HiveFile();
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
  d.file_name = HiveFile();
  ReadHive(d.file_name, d.hive);
  const QString path = FullPath(Relative(key));
  if (!d.hive.Exists(path)) {
    if (!can_create || !CanWriteHive(d.file_name)) return false;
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
  d.file_name = HiveFile();
  ReadHive(d.file_name, d.hive);
  const QString path = FullPath(Relative(key));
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

bool Registry::ValueExists(const QString& name) const {
  return impl_->Lookup(impl_->current, name) != nullptr;
}

QString Registry::ReadString(const QString& name) const {
  const StoreValue* value = impl_->Lookup(impl_->current, name);
  if (value == nullptr) return QString();
  if (value->type != kTypeString) Raise("Invalid data type for '%1'", name);
  return value->text;
}

void Registry::WriteString(const QString& name, const QString& value) {
  StoreValue v;
  v.name = name;
  v.text = value;
  impl_->Set(impl_->current, impl_->current, std::move(v));
}

QString Registry::ReadString(const QString& section, const QString& name,
                             const QString& fallback) const {
  const StoreValue* value = impl_->Lookup(impl_->SectionPath(section), name);
  if (value == nullptr) return fallback;
  if (value->type != kTypeString) Raise("Invalid data type for '%1'", name);
  return value->text;
}

int Registry::ReadInteger(const QString& section, const QString& name, int fallback) const {
  const StoreValue* value = impl_->Lookup(impl_->SectionPath(section), name);
  if (value == nullptr) return fallback;
  if (value->type != kTypeString) Raise("Invalid data type for '%1'", name);
  return StrToIntDef(value->text, fallback);
}

void Registry::WriteString(const QString& section, const QString& name, const QString& value) {
  StoreValue v;
  v.name = name;
  v.text = value;
  impl_->Set(impl_->SectionPath(section), section, std::move(v));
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

// The settings store: the hive in memory with its indexes, the REGEDIT4 text, reading the file
// without trusting it, and writing it atomically under a lock. The same text format without Qt is
// in data/HiveText.* (for quillory-table); this file keeps a QString copy of it until the store is
// moved onto that unit, which is why it is longer than the rest.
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
#include <QStringDecoder>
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
#include "data/UserFolders.h"
#include "toolkit/Guarded.h"
#include "toolkit/MessageBoxes.h"

namespace quillory {

namespace {

// Value types, numbered as the registry numbers them (hex(N) in the file).
constexpr int kTypeString = 1;
constexpr int kTypeDword = 4;

const QString kRoot = QStringLiteral("HKEY_CURRENT_USER");

struct Value {
  QString name;  // empty for the key's default value ("@" in the file)
  int type = kTypeString;
  QString text;          // kTypeString
  quint32 dword = 0;     // kTypeDword
  QString other_data;    // any other type: the data as the file wrote it ("hex(2):41,00")
  bool removed = false;  // a "name"=- line took it out; kept as a gap so indexes stay valid
};

struct Key {
  QString path;  // full path with its root ("HKEY_CURRENT_USER\Software\Mervane")
  std::vector<Value> values;
  QHash<QString, size_t> value_index;  // case-folded name -> position in values
  bool removed = false;                // a "[-KEY]" line took it out

  Value* FindValue(const QString& name) {
    auto it = value_index.constFind(name.toCaseFolded());
    return it == value_index.cend() ? nullptr : &values[*it];
  }
  void SetValue(const Value& value) {
    if (Value* old = FindValue(value.name)) {
      *old = value;
      return;
    }
    value_index.insert(value.name.toCaseFolded(), values.size());
    values.push_back(value);
  }
  void RemoveValue(const QString& name) {
    if (Value* old = FindValue(name)) {
      old->removed = true;
      value_index.remove(name.toCaseFolded());
    }
  }
};

// The whole hive file in memory, keys in file order. Keys and value names compare without
// regard to letter case, as the registry does; a key exists when it or a key below it is listed.
// A settings file can hold many thousands of keys, so every lookup goes through an index: the
// case-folded paths in sorted order, which also finds the keys below a path in O(log n).
struct Hive {
  std::vector<Key> keys;
  std::map<QString, size_t> index;  // case-folded path -> position in keys

  Key* Find(const QString& path) {
    auto it = index.find(path.toCaseFolded());
    return it == index.end() ? nullptr : &keys[it->second];
  }
  const Key* Find(const QString& path) const { return const_cast<Hive*>(this)->Find(path); }

  bool Exists(const QString& path) const {
    if (path.compare(kRoot, Qt::CaseInsensitive) == 0) return true;
    const QString folded = path.toCaseFolded();
    if (index.count(folded) != 0) return true;
    const QString prefix = folded + QLatin1Char('\\');
    auto below = index.lower_bound(prefix);
    return below != index.end() && below->first.startsWith(prefix);
  }

  Key& Create(const QString& path) {
    if (Key* key = Find(path)) return *key;
    index.emplace(path.toCaseFolded(), keys.size());
    keys.push_back(Key{path, {}, {}, false});
    return keys.back();
  }

  // Takes out a key and every key below it.
  void Remove(const QString& path) {
    const QString folded = path.toCaseFolded();
    const QString prefix = folded + QLatin1Char('\\');
    auto it = index.lower_bound(folded);
    while (it != index.end() && (it->first == folded || it->first.startsWith(prefix))) {
      keys[it->second].removed = true;
      it = index.erase(it);
    }
  }

  const Value* FindValue(const QString& path, const QString& name) const {
    Key* key = const_cast<Hive*>(this)->Find(path);
    return key != nullptr ? key->FindValue(name) : nullptr;
  }

  void Set(const QString& path, const Value& value) { Create(path).SetValue(value); }
};

// ---- The REGEDIT4 text format -------------------------------------------------------------
//
//   REGEDIT4
//
//   [HKEY_CURRENT_USER\Software\Mervane\Quillory]
//   "WndWidth"="600"            string; \ and " escaped with a backslash
//   "Flags"=dword:0000000a      32-bit number, 8 hex digits
//   "Notes"=hex(1):41,0a,42,00  a string holding a line break, as UTF-8 bytes ending in 00
//   @="..."                     the key's default value
//
// Other types (hex:, hex(N):) are kept as written. Lines beginning ";" are comments; a line
// ending in "\" continues on the next. A "[-KEY]" line removes a key, "name"=- a value.

bool IsHexDigit(QChar c) {
  return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

int HexValue(QChar c) {
  if (c >= u'0' && c <= u'9') return c.unicode() - u'0';
  if (c >= u'a' && c <= u'f') return c.unicode() - u'a' + 10;
  return c.unicode() - u'A' + 10;
}

// Reads a quoted string starting at text[pos] == '"'; pos ends after the closing quote.
std::optional<QString> ParseQuoted(const QString& text, qsizetype& pos) {
  if (pos >= text.size() || text[pos] != u'"') return std::nullopt;
  QString out;
  for (++pos; pos < text.size(); ++pos) {
    const QChar c = text[pos];
    if (c == u'"') {
      ++pos;
      return out;
    }
    if (c == u'\\' && pos + 1 < text.size() && (text[pos + 1] == u'\\' || text[pos + 1] == u'"')) {
      out += text[++pos];
    } else {
      out += c;
    }
  }
  return std::nullopt;  // no closing quote
}

QString Quote(const QString& text) {
  QString out = QStringLiteral("\"");
  for (QChar c : text) {
    if (c == u'\\' || c == u'"') out += u'\\';
    out += c;
  }
  out += u'"';
  return out;
}

std::optional<QByteArray> ParseHexBytes(const QString& list) {
  QByteArray bytes;
  const QString compact = QString(list).remove(u' ').remove(u'\t');
  if (compact.isEmpty()) return bytes;
  for (const QString& item : compact.split(u',')) {
    if (item.size() != 2 || !IsHexDigit(item[0]) || !IsHexDigit(item[1])) return std::nullopt;
    bytes.append(static_cast<char>(HexValue(item[0]) * 16 + HexValue(item[1])));
  }
  return bytes;
}

QString HexBytes(const QByteArray& bytes) {
  QStringList items;
  for (char b : bytes) {
    items << QStringLiteral("%1").arg(static_cast<unsigned char>(b), 2, 16, QLatin1Char('0'));
  }
  return items.join(u',');
}

// The data after "=": fills value (name already set); false when it is no valid data. *remove
// is set for "-".
bool ParseData(const QString& data, Value& value, bool* remove) {
  *remove = false;
  if (data == QStringLiteral("-")) {
    *remove = true;
    return true;
  }
  if (data.startsWith(u'"')) {
    qsizetype pos = 0;
    std::optional<QString> text = ParseQuoted(data, pos);
    if (!text || pos != data.size()) return false;
    value.type = kTypeString;
    value.text = *text;
    return true;
  }
  if (data.startsWith(QStringLiteral("dword:"), Qt::CaseInsensitive)) {
    const QString digits = data.mid(6);
    if (digits.isEmpty() || digits.size() > 8) return false;
    for (QChar c : digits) {
      if (!IsHexDigit(c)) return false;
    }
    value.type = kTypeDword;
    value.dword = digits.toUInt(nullptr, 16);
    return true;
  }
  int type = 0;
  QString list;
  if (data.startsWith(QStringLiteral("hex:"), Qt::CaseInsensitive)) {
    type = 3;
    list = data.mid(4);
  } else if (data.startsWith(QStringLiteral("hex("), Qt::CaseInsensitive)) {
    const qsizetype close = data.indexOf(QStringLiteral("):"));
    if (close < 0) return false;
    bool ok = false;
    type = data.mid(4, close - 4).toInt(&ok, 16);
    if (!ok || type < 0) return false;
    list = data.mid(close + 2);
  } else {
    return false;
  }
  std::optional<QByteArray> bytes = ParseHexBytes(list);
  if (!bytes) return false;
  if (type == kTypeString) {
    QByteArray utf8 = *bytes;
    while (utf8.endsWith('\0')) utf8.chop(1);
    value.type = kTypeString;
    value.text = QString::fromUtf8(utf8);
  } else {
    value.type = type;
    value.other_data = data;
  }
  return true;
}

QString FormatData(const Value& value) {
  if (value.type == kTypeDword) {
    return QStringLiteral("dword:%1").arg(value.dword, 8, 16, QLatin1Char('0'));
  }
  if (value.type != kTypeString) return value.other_data;
  // A line break cannot stand inside a quoted string of this format; such a text is written as
  // the bytes of a string value so that it reads back unchanged.
  if (value.text.contains(u'\n') || value.text.contains(u'\r') || value.text.contains(QChar(0))) {
    return QStringLiteral("hex(1):") + HexBytes(value.text.toUtf8() + QByteArray(1, '\0'));
  }
  return Quote(value.text);
}

QString DecodeFile(const QByteArray& bytes) {
  QByteArray data = bytes;
  if (data.startsWith("\xEF\xBB\xBF")) data.remove(0, 3);
  QStringDecoder utf8(QStringDecoder::Utf8);
  QString text = utf8.decode(data);
  if (!utf8.hasError()) return text;
  // Hive files written by other tools may be in the Windows-1252 code page instead.
  QStringDecoder cp1252("windows-1252");
  return cp1252.isValid() ? cp1252.decode(data) : QString::fromLatin1(data);
}

// Parses the text of a hive file; false when it is not a hive file.
bool ParseHive(const QString& text, Hive& hive) {
  hive = Hive{};
  QStringList lines = text.split(u'\n');
  bool header_seen = false;
  Key* current = nullptr;
  bool current_removed = false;
  for (qsizetype i = 0; i < lines.size(); ++i) {
    QString line = lines[i].trimmed();
    // Continuation lines (long hex lists).
    while (line.endsWith(u'\\') && !line.startsWith(u'[') && i + 1 < lines.size()) {
      line.chop(1);
      line += lines[++i].trimmed();
    }
    if (line.isEmpty() || line.startsWith(u';')) continue;
    if (!header_seen) {
      if (line != QStringLiteral("REGEDIT4")) return false;
      header_seen = true;
      continue;
    }
    if (line.startsWith(u'[')) {
      if (!line.endsWith(u']') || line.size() < 3) return false;
      QString path = line.mid(1, line.size() - 2);
      current_removed = path.startsWith(u'-');
      if (current_removed) {
        path.remove(0, 1);
        hive.Remove(path);
        current = nullptr;
      } else {
        current = &hive.Create(path);
      }
      continue;
    }
    if (current_removed) continue;         // values under a removed key are ignored
    if (current == nullptr) return false;  // a value before any key
    Value value;
    qsizetype pos = 0;
    if (line.startsWith(u'@')) {
      pos = 1;
    } else {
      std::optional<QString> name = ParseQuoted(line, pos);
      if (!name) return false;
      value.name = *name;
    }
    while (pos < line.size() && line[pos].isSpace()) ++pos;
    if (pos >= line.size() || line[pos] != u'=') return false;
    const QString data = line.mid(pos + 1).trimmed();
    bool remove = false;
    if (!ParseData(data, value, &remove)) return false;
    if (remove) {
      current->RemoveValue(value.name);
    } else {
      current->SetValue(value);
    }
  }
  // A file with nothing in it holds no keys; any other text must have begun with the header.
  return header_seen || text.trimmed().isEmpty();
}

QByteArray FormatHive(const Hive& hive) {
  QString out = QStringLiteral("REGEDIT4\n");
  for (const Key& key : hive.keys) {
    if (key.removed) continue;
    out += QStringLiteral("\n[") + key.path + QStringLiteral("]\n");
    for (const Value& value : key.values) {
      if (value.removed) continue;
      out += (value.name.isEmpty() ? QStringLiteral("@") : Quote(value.name)) + u'=' +
             FormatData(value) + u'\n';
    }
  }
  return out.toUtf8();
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

LoadResult LoadHive(const QString& file_name, Hive& hive) {
  hive = Hive{};
  QByteArray bytes;
  const LoadResult result = ReadHiveBytes(file_name, bytes);
  if (result != LoadResult::kOk) return result;
  return ParseHive(DecodeFile(bytes), hive) ? LoadResult::kOk : LoadResult::kUnreadable;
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
void ReadHive(const QString& file_name, Hive& hive) {
  const LoadResult result = LoadHive(file_name, hive);
  if (result != LoadResult::kOk && result != LoadResult::kMissing) {
    SetAsideUnreadable(file_name, result);
    hive = Hive{};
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
  QString key_path;            // full path
  QString display_name;        // the key as the caller named it, for the error text
  std::optional<Value> value;  // nullopt: the key was created
};

struct Registry::Impl {
  QString file_name;
  Hive hive;  // the file as read at OpenKey, with this handle's changes applied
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

  void Set(const QString& path, const QString& display_key, Value value) {
    if (!hive.Exists(path)) {
      EnsureKey(path, display_key);
    } else if (read_only || !CanWriteHive(file_name)) {
      Raise("Failed to set data for '%1'", value.name);
    }
    hive.Set(path, value);
    changes.push_back(Change{path, display_key, std::move(value)});
  }

  const Value* Lookup(const QString& path, const QString& name) const {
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

    Hive fresh;
    const LoadResult loaded = LoadHive(file_name, fresh);
    if (loaded != LoadResult::kOk && loaded != LoadResult::kMissing) {
      if (!SetAsideUnreadable(file_name, loaded)) fail();
      fresh = Hive{};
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
  const Value* value = impl_->Lookup(impl_->current, name);
  if (value == nullptr) return QString();
  if (value->type != kTypeString) Raise("Invalid data type for '%1'", name);
  return value->text;
}

void Registry::WriteString(const QString& name, const QString& value) {
  Value v;
  v.name = name;
  v.text = value;
  impl_->Set(impl_->current, impl_->current, std::move(v));
}

QString Registry::ReadString(const QString& section, const QString& name,
                             const QString& fallback) const {
  const Value* value = impl_->Lookup(impl_->SectionPath(section), name);
  if (value == nullptr) return fallback;
  if (value->type != kTypeString) Raise("Invalid data type for '%1'", name);
  return value->text;
}

int Registry::ReadInteger(const QString& section, const QString& name, int fallback) const {
  const Value* value = impl_->Lookup(impl_->SectionPath(section), name);
  if (value == nullptr) return fallback;
  if (value->type != kTypeString) Raise("Invalid data type for '%1'", name);
  return StrToIntDef(value->text, fallback);
}

void Registry::WriteString(const QString& section, const QString& name, const QString& value) {
  Value v;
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
  // Hexadecimal digits after "0x" or "$" give a 32-bit pattern ("$FFFFFFFF" is -1); decimal
  // text must lie in the range of a 32-bit integer.
  auto hex = [](QStringView digits, quint64* out) {
    if (digits.isEmpty()) return false;
    quint64 v = 0;
    for (QChar c : digits) {
      if (!IsHexDigit(c)) return false;
      v = v * 16 + HexValue(c);
      if (v > 0xFFFFFFFFull) return false;
    }
    *out = v;
    return true;
  };
  const QStringView s(text);
  if (s.size() > 2 && s[0] == u'0' && (s[1] == u'x' || s[1] == u'X')) {
    quint64 v = 0;
    return hex(s.mid(2), &v) ? static_cast<int>(static_cast<quint32>(v)) : fallback;
  }
  qsizetype i = 0;
  while (i < s.size() && s[i] == u' ') ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) negative = s[i++] == u'-';
  if (i < s.size() && s[i] == u'$') {
    quint64 v = 0;
    if (!hex(s.mid(i + 1), &v)) return fallback;
    quint32 bits = static_cast<quint32>(v);
    if (negative) bits = 0u - bits;
    return static_cast<int>(bits);
  }
  if (i >= s.size()) return fallback;
  qint64 v = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < u'0' || s[i] > u'9') return fallback;
    v = v * 10 + (s[i].unicode() - u'0');
    if (v > 2147483648LL) return fallback;
  }
  if (negative) v = -v;
  if (v > std::numeric_limits<int>::max() || v < std::numeric_limits<int>::min()) return fallback;
  return static_cast<int>(v);
}

}  // namespace quillory

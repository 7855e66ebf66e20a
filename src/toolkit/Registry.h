#pragma once

#include <QString>
#include <memory>
#include <string_view>

#include "data/SettingsFile.h"

namespace quillory {

// The per-user registry (HKEY_CURRENT_USER) as a hive file in the REGEDIT4 text format, a Qt face
// over data/SettingsFile (the file's place, names, reading, writing and lock):
//   REGEDIT4
//   [HKEY_CURRENT_USER\Software\Mervane\Quillory]
//   "WndWidth"="600"
//   "Flags"=dword:0000000a
// The file is $QUILLORY_REGISTRY when that is set, else quillory/registry.reg under the XDG
// config folder. It is re-read whenever a key is opened and written atomically when a key that
// was changed is closed, so two running copies do not undo each other's settings. Only a regular
// file of up to 8 MB is read; anything else is set aside as unreadable, with a message.
//
// Errors raise AppError with the texts the user sees:
//   "Invalid data type for '%s'"   reading a value of another type
//   "Failed to create key %s"      a key cannot be created
//   "Failed to set data for '%s'"  a value cannot be written
class Registry {
 public:
  Registry();
  ~Registry();  // closes the key (writing it when changed)
  Registry(const Registry&) = delete;
  Registry& operator=(const Registry&) = delete;

  // Key paths are below HKEY_CURRENT_USER, with backslashes; a leading backslash is allowed
  // ("\Software\Mervane\"). Returns false when the key is missing and may not be created.
  bool OpenKey(const QString& key, bool can_create);
  bool OpenKeyReadOnly(const QString& key);
  void CloseKey();

  bool ValueExists(const QString& name) const;
  QString ReadString(const QString& name) const;  // empty when missing; raises on a DWORD
  void WriteString(const QString& name, const QString& value);

  // Sections are subkeys of the open key, as an ini file's sections ("Quillory").
  QString ReadString(const QString& section, const QString& name, const QString& fallback) const;
  int ReadInteger(const QString& section, const QString& name, int fallback) const;
  void WriteString(const QString& section, const QString& name, const QString& value);
  void WriteInteger(const QString& section, const QString& name, int value);

  // The hive file in use.
  static QString HiveFile();

  // An unreadable settings file is reported once per process; a test that needs the report
  // again calls this first.
  static void ForgetUnreadableReport();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// A name of the settings (kSettingsKey, kSettingsSection, kDatabaseValue, ... of
// data/SettingsFile.h) as the handles take it.
inline QString SettingsName(std::string_view name) {
  return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

// The integer rule of the settings: a text of more than two characters beginning "0x" or "0X"
// is hexadecimal; otherwise leading blanks, an optional sign, then decimal digits or "$" and
// hexadecimal digits; anything else gives the fallback.
int StrToIntDef(const QString& text, int fallback);

}  // namespace quillory

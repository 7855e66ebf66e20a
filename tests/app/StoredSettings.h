#pragma once

#include <QString>

#include "toolkit/Registry.h"

// The main window's settings as the tests read and plant them in the test's hive file.
namespace quillory::testing {

inline const QString kSettingsKey = QStringLiteral("\\Software\\Mervane\\");
inline const QString kSettingsSection = QStringLiteral("Quillory");

// A stored setting, or "<missing>" when the value or the section does not exist.
inline QString Stored(const QString& name) {
  Registry r;
  r.OpenKey(kSettingsKey, true);
  return r.ReadString(kSettingsSection, name, QStringLiteral("<missing>"));
}

inline void Store(const QString& name, const QString& value) {
  Registry r;
  r.OpenKey(kSettingsKey, true);
  r.WriteString(kSettingsSection, name, value);
  r.CloseKey();
}

}  // namespace quillory::testing

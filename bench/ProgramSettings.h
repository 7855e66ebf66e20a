#pragma once

// The settings the window benchmarks plant before they start the program: its table folder, in
// the settings file QUILLORY_REGISTRY names.

#include <QString>
#include <string>

#include "toolkit/Registry.h"

inline void StoreFolder(const std::string& folder) {
  quillory::Registry r;
  r.OpenKey(QStringLiteral("\\Software\\Mervane\\"), true);
  r.WriteString(QStringLiteral("Quillory"), QStringLiteral("Database"),
                QString::fromStdString(folder));
  r.CloseKey();
}

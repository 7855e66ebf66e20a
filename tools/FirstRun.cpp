#include "FirstRun.h"

#include <cstdio>
#include <filesystem>
#include <string>

#include "Commands.h"
#include "data/AppError.h"
#include "data/CodePage.h"
#include "data/EntryRecord.h"
#include "data/HiveText.h"
#include "data/SettingsFile.h"
#include "data/UserFolders.h"

namespace quillory::tool {

namespace {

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
  // Held while this step reads, changes and replaces the file, as the program holds it around
  // its own read and write, so that neither undoes the other.
  const SettingsLock lock(hive_file, "quillory-table");
  SettingsFileContents settings = ReadSettingsFile(hive_file);
  const bool readable =
      settings.state == SettingsFileState::kRead || settings.state == SettingsFileState::kMissing;
  const std::string section = SettingsSectionPath();
  // Settings that name a table folder mean Quillory has run before: nothing to do, silently,
  // as on every later start from the desktop menu.
  if (readable && settings.hive.FindValue(section, kDatabaseValue) != nullptr) return;
  if (const std::string table = FindTable(folder); !table.empty()) {
    std::printf("Keeping the table %s\n", table.c_str());
  } else {
    CreateCommand(folder);
    std::printf("Made the empty table %s%s\n", folder.c_str(), std::string(kTableFileName).c_str());
  }
  // The program sets an unreadable settings file aside on its next start and then uses this
  // folder by default; the file itself is left for the user to inspect or repair.
  if (!readable) {
    throw AppError("The settings file " + hive_file +
                   " cannot be read, so it is left as it is and no table folder is recorded.");
  }
  HiveValue value;
  value.name = std::string(kDatabaseValue);
  value.text = folder;
  settings.hive.Set(section, value);
  WriteSettingsFile(hive_file, settings.hive);
  std::printf("Recorded %s as the table folder in %s\n", folder.c_str(), hive_file.c_str());
}

}  // namespace quillory::tool
